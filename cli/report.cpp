#include "report.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <utility>

#include "numbers.hpp"

namespace vorax::cli {
namespace {

using Json = nlohmann::ordered_json;

double realOf(std::int64_t bits) { return std::bit_cast<double>(bits); }

double realAt(const std::vector<std::int64_t>& cells, Index element) {
  return realOf(cells[static_cast<std::size_t>(element - 1)]);
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Builder {
 public:
  Builder(const Problem& p, const Host& h, const RoutineRun& run)
      : p_(p), h_(h), run_(run), d_(p.dims()) {}

  RoutineReport build() {
    RoutineReport report{&run_, {}, {}, run_.prints.size(), 0};
    const RoutineSpec& r = *run_.routine;
    const bool hasSets = std::any_of(r.arrays.begin(), r.arrays.end(), [](const ArraySpec& a) {
      return a.show != Show::Never && perDataSet(a.layout);
    });
    const Index sets = hasSets ? d_.nset : 1;
    for (Index s = 1; s <= sets; ++s) {
      bool componentTableDone = false;
      for (const ArraySpec& a : r.arrays) {
        if (a.show == Show::Never) continue;
        switch (a.layout) {
          case Layout::Component:
          case Layout::ComponentOnce:
            if (!componentTableDone) componentTable(report, s);
            componentTableDone = true;
            break;
          case Layout::Pair:
          case Layout::TauPair:
            for (int v : a.shownValues) pairTable(report, a, v, s);
            break;
          case Layout::ComponentGroup:
            groupTable(report, a, s);
            break;
          case Layout::Record:
            recordTable(report, a, s);
            break;
          case Layout::Group:
          case Layout::ElementList:
            break;
        }
      }
    }
    changes(report);
    return report;
  }

 private:
  // The placed array of a routine-table entry and its index in the snapshots.
  std::size_t indexOf(const ArraySpec& a) const {
    const PlacedArray* placed = h_.find(a);
    return static_cast<std::size_t>(placed - h_.arrays().data());
  }

  Cell cell(const ArraySpec& a, Index element) {
    const std::size_t k = indexOf(a);
    Cell c;
    c.before = realAt(run_.before.arrays[k], element);
    c.after = realAt(run_.after.arrays[k], element);
    c.changed = run_.before.arrays[k][static_cast<std::size_t>(element - 1)] !=
                run_.after.arrays[k][static_cast<std::size_t>(element - 1)];
    shown_.insert({k, element});
    return c;
  }

  bool anyChange(const ArraySpec& a, const std::vector<Index>& elements) const {
    const std::size_t k = indexOf(a);
    return std::any_of(elements.begin(), elements.end(), [&](Index e) {
      return run_.before.arrays[k][static_cast<std::size_t>(e - 1)] !=
             run_.after.arrays[k][static_cast<std::size_t>(e - 1)];
    });
  }

  // An array shown only when the routine changes it is left out of a table whose cells
  // (`collect` lists them) it left as they were.
  template <typename Collect>
  bool unchanged(const ArraySpec& a, Collect collect) const {
    if (a.show != Show::WhenChanged) return false;
    std::vector<Index> elements;
    collect(elements);
    return !anyChange(a, elements);
  }

  std::string id(Index i) const { return p_.components[static_cast<std::size_t>(i - 1)].id; }

  std::string ofDataSet(const ArraySpec& a, Index s) const {
    return perDataSet(a.layout) ? ", data set " + std::to_string(s) : "";
  }

  Table begin(const ArraySpec& a, std::string title, Index s, std::string corner) const {
    Table t;
    t.title = std::move(title);
    t.array = std::string(a.title);
    t.slot = a.slot;
    t.dataset = perDataSet(a.layout) ? s : 0;
    t.corner = std::move(corner);
    return t;
  }

  void componentTable(RoutineReport& report, Index s) {
    const RoutineSpec& r = *run_.routine;
    std::vector<const ArraySpec*> columns;
    for (const ArraySpec& a : r.arrays) {
      if (a.show == Show::Never) continue;
      if (a.layout != Layout::Component && a.layout != Layout::ComponentOnce) continue;
      if (unchanged(a, [&](std::vector<Index>& elements) {
            for (Index i = 1; i <= d_.n; ++i) elements.push_back(element(a, {.s = s, .i = i}));
          })) {
        continue;
      }
      columns.push_back(&a);
    }
    if (columns.empty() || d_.n == 0) return;
    Table t = begin(*columns.front(), "components, data set " + std::to_string(s), s, "component");
    t.array = "";
    t.slot = 0;
    for (const ArraySpec* a : columns) t.columns.emplace_back(a->title);
    for (Index i = 1; i <= d_.n; ++i) {
      Table::Row row{id(i), {}};
      for (const ArraySpec* a : columns) {
        row.cells.push_back(cell(*a, element(*a, {.s = s, .i = i})));
      }
      t.rows.push_back(std::move(row));
    }
    report.tables.push_back(std::move(t));
  }

  Index element(const ArraySpec& a, const CellAddress& at) const { return elementOf(a, d_, at); }

  void pairTable(RoutineReport& report, const ArraySpec& a, int v, Index s) {
    if (d_.n == 0) return;
    if (!perDataSet(a.layout) && s > 1) return;
    auto at = [&](Index i, Index j) { return element(a, {.s = s, .i = i, .j = j, .v = v}); };
    if (unchanged(a, [&](std::vector<Index>& elements) {
          for (Index j = 1; j <= d_.n; ++j) {
            for (Index i = 1; i <= d_.n; ++i) {
              if (i != j || a.diagonal) elements.push_back(at(i, j));
            }
          }
        })) {
      return;
    }
    std::string title(a.title);
    if (a.width > 1) {
      const std::string name = valueName(a, v);
      const std::string number = "value " + std::to_string(v);
      title += ": " + (name == "v" + std::to_string(v) ? number : name + " (" + number + ")");
    }
    Table t = begin(a, title + ofDataSet(a, s), s, "i \\ j");
    for (Index j = 1; j <= d_.n; ++j) t.columns.push_back(id(j));
    for (Index i = 1; i <= d_.n; ++i) {
      Table::Row row{id(i), {}};
      for (Index j = 1; j <= d_.n; ++j) {
        if (i == j && !a.diagonal) {
          row.cells.push_back(Cell{false});
        } else {
          row.cells.push_back(cell(a, at(i, j)));
        }
      }
      t.rows.push_back(std::move(row));
    }
    report.tables.push_back(std::move(t));
  }

  void groupTable(RoutineReport& report, const ArraySpec& a, Index s) {
    if (d_.n == 0 || d_.groups == 0) return;
    auto at = [&](Index i, Index k) { return element(a, {.s = s, .i = i, .k = k}); };
    if (unchanged(a, [&](std::vector<Index>& elements) {
          for (Index i = 1; i <= d_.n; ++i) {
            for (Index k = 1; k <= d_.groups; ++k) elements.push_back(at(i, k));
          }
        })) {
      return;
    }
    Table t = begin(a, std::string(a.title) + ofDataSet(a, s), s, "component \\ group");
    for (const std::string& g : p_.groups) t.columns.push_back(g);
    for (Index i = 1; i <= d_.n; ++i) {
      Table::Row row{id(i), {}};
      for (Index k = 1; k <= d_.groups; ++k) row.cells.push_back(cell(a, at(i, k)));
      t.rows.push_back(std::move(row));
    }
    report.tables.push_back(std::move(t));
  }

  void recordTable(RoutineReport& report, const ArraySpec& a, Index s) {
    if (d_.n == 0) return;
    const int chunk = a.rowChunk > 0 ? a.rowChunk : a.width;
    Table t = begin(a, std::string(a.title) + ofDataSet(a, s), s,
                    a.rowChunk > 0 ? "component, block" : "component");
    for (int c = 1; c <= chunk; ++c) {
      t.columns.push_back(a.rowChunk > 0 ? std::to_string(c) : valueName(a, c));
    }
    for (Index i = 1; i <= d_.n; ++i) {
      for (int first = 1; first <= a.width; first += chunk) {
        Table::Row row{id(i), {}};
        if (a.rowChunk > 0) row.label += " " + std::to_string((first - 1) / chunk + 1);
        for (int c = first; c < first + chunk; ++c) {
          row.cells.push_back(cell(a, element(a, {.s = s, .i = i, .v = c})));
        }
        t.rows.push_back(std::move(row));
      }
    }
    report.tables.push_back(std::move(t));
  }

  // What cell `element` of an array holds, in the model's terms.
  std::string where(const ArraySpec& a, Index element) const {
    const CellAddress at = locate(a, d_, element);
    const std::string set = perDataSet(a.layout) ? ", data set " + std::to_string(at.s) : "";
    auto group = [&](Index k) {
      return k >= 1 && k <= d_.groups ? p_.groups[static_cast<std::size_t>(k - 1)]
                                      : std::to_string(k);
    };
    switch (a.layout) {
      case Layout::Pair:
      case Layout::TauPair:
        return "pair (" + id(at.i) + ", " + id(at.j) + ")" +
               (a.width > 1 ? ", " + valueName(a, static_cast<int>(at.v)) : "") + set;
      case Layout::Component:
      case Layout::ComponentOnce:
        return "component " + id(at.i) + set;
      case Layout::Record:
        return "component " + id(at.i) + ", cell " + std::to_string(at.v) + set;
      case Layout::Group:
        return "group " + group(at.k) + set;
      case Layout::ComponentGroup:
        return "component " + id(at.i) + ", group " + group(at.k) + set;
      case Layout::ElementList:
        return "component " + id(at.i) + ", entry " + std::to_string(at.e) + set;
    }
    return "";
  }

  void changes(RoutineReport& report) {
    const RoutineSpec& r = *run_.routine;
    for (std::size_t k = 0; k < h_.arrays().size(); ++k) {
      const PlacedArray& placed = h_.arrays()[k];
      bool writes = false;
      for (const ArraySpec& a : r.arrays) {
        if (h_.find(a) == &placed && a.role != Role::Read) writes = true;
      }
      const auto& before = run_.before.arrays[k];
      const auto& after = run_.after.arrays[k];
      for (std::size_t e = 0; e < before.size(); ++e) {
        if (before[e] == after[e]) continue;
        Change c;
        c.area = std::string(placed.array->title);
        c.slot = placed.array->slot;
        c.element = static_cast<Index>(e) + 1;
        c.where = where(*placed.array, c.element);
        c.before = before[e];
        c.after = after[e];
        c.expected = writes;
        c.shown = shown_.count({k, c.element}) != 0;
        if (!c.expected) ++report.unexpected;
        report.changes.push_back(std::move(c));
      }
    }
    const auto& names = Host::fixedAreaNames();
    for (std::size_t k = 0; k < names.size(); ++k) {
      const auto& before = run_.before.areas[k];
      const auto& after = run_.after.areas[k];
      for (std::size_t e = 0; e < before.size(); ++e) {
        if (before[e] == after[e]) continue;
        Change c;
        c.area = names[k];
        c.element = static_cast<Index>(e) + 1;
        c.where = "cell " + std::to_string(e + 1);
        c.real = names[k] == "HOST_RCON";
        c.before = before[e];
        c.after = after[e];
        ++report.unexpected;
        report.changes.push_back(std::move(c));
      }
    }
  }

  const Problem& p_;
  const Host& h_;
  const RoutineRun& run_;
  Dims d_;
  std::set<std::pair<std::size_t, Index>> shown_;
};

// ---- text -----------------------------------------------------------------------------------

std::string cellText(const Cell& c, double marker) {
  if (!c.used) return "-";
  std::string s = displayReal(c.after, marker);
  if (c.changed) s += " <- " + displayReal(c.before, marker);
  return s;
}

std::string changeValue(const Change& c, std::int64_t bits, double marker) {
  return c.real ? displayReal(realOf(bits), marker) : std::to_string(bits);
}

void writeTable(std::ostream& out, const Table& t, double marker) {
  std::vector<std::vector<std::string>> grid;
  grid.push_back({t.corner});
  for (const std::string& c : t.columns) grid.back().push_back(c);
  for (const Table::Row& row : t.rows) {
    grid.push_back({row.label});
    for (const Cell& c : row.cells) grid.back().push_back(cellText(c, marker));
  }
  std::vector<std::size_t> width(t.columns.size() + 1, 0);
  for (const auto& line : grid) {
    for (std::size_t k = 0; k < line.size(); ++k) width[k] = std::max(width[k], line[k].size());
  }
  out << "\n" << t.title << "\n";
  for (const auto& line : grid) {
    std::string text = " ";
    for (std::size_t k = 0; k < line.size(); ++k) {
      text += " " + line[k];
      if (k + 1 < line.size()) text += std::string(width[k] - line[k].size() + 1, ' ');
    }
    out << rtrim(text) << "\n";
  }
}

std::string gateName(const std::string& name) { return "\"" + name + "\""; }

std::string gateAnswers(const HostControls& h) {
  std::string s;
  for (std::int64_t a : h.gateAnswers) s += std::to_string(a) + ", ";
  if (s.empty()) return std::to_string(h.gateThereafter) + " to every call";
  return s + "then " + std::to_string(h.gateThereafter);
}

void writeEvents(std::ostream& out, const Problem& p, const RoutineReport& report,
                 const ReportOptions& options) {
  const RoutineRun& run = *report.run;
  std::size_t parFetch = 0;
  std::int32_t traceUnit = 0;
  std::size_t traceCount = 0;
  auto endTrace = [&] {
    if (traceCount > 0 && !options.traceFile.empty()) {
      out << "trace, unit " << traceUnit << ": " << traceCount << " line"
          << (traceCount == 1 ? "" : "s") << " written to " << options.traceFile << "\n";
    }
    traceCount = 0;
  };
  if (run.gateCalls.empty() && run.prints.empty()) out << "no warnings\n";
  for (std::size_t k = 0; k < run.services.size(); ++k) {
    const refhost::ServiceCall& call = run.services[k];
    if (call.service != "HOST_UNITWRITE") endTrace();
    if (call.service == "HOST_MSGCHECK") {
      const refhost::GateCall& g = run.gateCalls[call.index];
      const bool printed =
          k + 1 < run.services.size() && run.services[k + 1].service == "HOST_MSGPRINT";
      out << "warning " << gateName(g.name) << " class " << g.messageClass << " number "
          << g.messageNumber << ": gate answered " << g.answer
          << (printed ? ", printed:" : ", not printed") << "\n";
    } else if (call.service == "HOST_MSGPRINT") {
      for (const std::string& record : run.prints[call.index].issued) {
        out << rtrim(record) << "\n";
      }
    } else if (call.service == "HOST_UNITWRITE") {
      const refhost::UnitLine& line = run.unitLines[call.index];
      if (traceCount > 0 && line.unit != traceUnit) endTrace();
      if (traceCount == 0) {
        traceUnit = line.unit;
        if (options.traceFile.empty()) out << "trace, unit " << line.unit << ":\n";
      }
      ++traceCount;
      if (options.traceFile.empty()) out << line.text << "\n";
    } else if (call.service == "HOST_PARFETCH") {
      const refhost::ParFetchCall& f = run.parFetchCalls[call.index];
      const std::int64_t sw =
          parFetch < p.alternativeFactorSwitch.size() ? p.alternativeFactorSwitch[parFetch] : 0;
      ++parFetch;
      out << "host service HOST_PARFETCH, data set " << f.datasetCell
          << ": alternative-factor switch " << sw << "\n";
    } else {
      out << "host service " << call.service << "\n";
    }
  }
  endTrace();
}

void writeChanges(std::ostream& out, const RoutineReport& report, double marker) {
  bool heading = false;
  for (const Change& c : report.changes) {
    if (c.shown || !c.expected) continue;
    if (!heading) out << "\nother cells changed:\n";
    heading = true;
    out << "  " << c.area << ", " << c.where << ": " << changeValue(c, c.after, marker) << " <- "
        << changeValue(c, c.before, marker) << "\n";
  }
  heading = false;
  for (const Change& c : report.changes) {
    if (c.expected) continue;
    if (!heading) out << "\nunexpected changes (cells this routine does not write):\n";
    heading = true;
    out << "  " << c.area << (c.slot >= 0 ? " (slot " + std::to_string(c.slot) + ")" : "") << ", "
        << c.where << ": " << changeValue(c, c.after, marker) << " <- "
        << changeValue(c, c.before, marker) << "\n";
  }
}

// ---- JSON -----------------------------------------------------------------------------------

Json jsonReal(double x) {
  if (std::isfinite(x)) return x;
  return formatReal(x);
}

Json jsonCell(const Cell& c) {
  if (!c.used) return nullptr;
  Json j = {{"value", jsonReal(c.after)}};
  if (c.changed) j["before"] = jsonReal(c.before);
  return j;
}

Json jsonChangeValue(const Change& c, std::int64_t bits) {
  return c.real ? jsonReal(realOf(bits)) : Json(bits);
}

Json jsonHost(const HostControls& h) {
  return {{"missing_value_marker", jsonReal(h.marker)},
          {"symmetry_tolerance", jsonReal(h.tolerance)},
          {"diagnostic_level", h.diagnosticLevel},
          {"host_setting", h.hostSetting},
          {"suppression_switch", h.suppressionSwitch},
          {"message_control_20", h.messageControl20},
          {"quote_character", std::string(1, h.quote)},
          {"trace_unit", h.traceUnit},
          {"gate_answers", {{"answers", h.gateAnswers}, {"thereafter", h.gateThereafter}}}};
}

}  // namespace

RoutineReport buildReport(const Problem& problem, const Host& host, const RoutineRun& run) {
  return Builder(problem, host, run).build();
}

void writeText(std::ostream& out, const Problem& p, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  const HostControls& h = p.host;
  out << "problem: " << (p.title.empty() ? p.file : p.title) << "\n";
  out << "components:";
  if (p.components.empty()) out << " none";
  for (std::size_t k = 0; k < p.components.size(); ++k) {
    const Component& c = p.components[k];
    out << (k == 0 ? " " : ", ") << c.id;
    if (!c.formula.empty()) out << " (" << c.formula << ")";
  }
  out << "\ndata sets: " << p.datasets;
  if (!p.groups.empty()) {
    out << "; functional groups:";
    for (const std::string& g : p.groups) out << " " << g;
  }
  out << "\nhost: missing-value marker " << formatReal(h.marker) << ", symmetry tolerance "
      << formatReal(h.tolerance) << ", diagnostic level " << h.diagnosticLevel
      << ",\n      host setting " << h.hostSetting << ", suppression switch " << h.suppressionSwitch
      << ", quote character " << h.quote << ", trace unit " << h.traceUnit
      << ",\n      message control 20: " << h.messageControl20 << ", gate answers "
      << gateAnswers(h) << "\n";
  if (reports.empty()) {
    out << "no routine to run: the problem has no model section and names no routine\n";
    return;
  }
  out << "\nIn the tables, \"x <- y\": the routine changed this cell from y to x; \"-\": a cell"
         " the\nroutine leaves alone; \"missing\": the missing-value marker. Numbers are the"
         " shortest\ndecimal form that reads back to the same 64-bit value.\n";
  for (const RoutineReport& r : reports) {
    out << "\n== " << r.run->routine->name << ": " << r.run->routine->title << " ==\n";
    writeEvents(out, p, r, options);
    for (const Table& t : r.tables) writeTable(out, t, h.marker);
    writeChanges(out, r, h.marker);
  }
}

Json toJson(const Problem& p, const std::vector<RoutineReport>& reports,
            const ReportOptions& options) {
  Json doc;
  doc["vorax"] = VORAX_VERSION;
  doc["problem"] = {{"file", p.file}, {"title", p.title}};
  doc["library"] = options.library;
  Json components = Json::array();
  for (const Component& c : p.components) {
    components.push_back({{"id", c.id}, {"formula", c.formula}});
  }
  doc["components"] = components;
  doc["datasets"] = p.datasets;
  doc["groups"] = p.groups;
  doc["host"] = jsonHost(p.host);
  Json routines = Json::array();
  std::size_t printed = 0;
  std::size_t unexpected = 0;
  for (const RoutineReport& r : reports) {
    const RoutineRun& run = *r.run;
    printed += r.printed;
    unexpected += r.unexpected;
    Json services = Json::array();
    Json warnings = Json::array();
    Json trace = Json::array();
    std::size_t parFetch = 0;
    for (std::size_t k = 0; k < run.services.size(); ++k) {
      const refhost::ServiceCall& call = run.services[k];
      Json s = {{"service", call.service}};
      if (call.service == "HOST_MSGCHECK") {
        const refhost::GateCall& g = run.gateCalls[call.index];
        Json w = {{"name", g.name},
                  {"class", g.messageClass},
                  {"number", g.messageNumber},
                  {"level", g.level},
                  {"setting", g.setting},
                  {"p6", g.p6},
                  {"p7", g.p7},
                  {"p8", g.p8},
                  {"answer", g.answer},
                  {"records", nullptr}};
        if (k + 1 < run.services.size() && run.services[k + 1].service == "HOST_MSGPRINT") {
          w["records"] = run.prints[run.services[k + 1].index].issued;
        }
        warnings.push_back(w);
      } else if (call.service == "HOST_MSGPRINT") {
        s["records"] = run.prints[call.index].records;
      } else if (call.service == "HOST_UNITWRITE") {
        const refhost::UnitLine& line = run.unitLines[call.index];
        trace.push_back({{"unit", line.unit}, {"text", line.text}});
      } else if (call.service == "HOST_PARFETCH") {
        s["dataset"] = run.parFetchCalls[call.index].datasetCell;
        s["alternative_factor_switch"] =
            parFetch < p.alternativeFactorSwitch.size() ? p.alternativeFactorSwitch[parFetch] : 0;
        ++parFetch;
      }
      services.push_back(s);
    }
    Json tables = Json::array();
    for (const Table& t : r.tables) {
      Json rows = Json::array();
      for (const Table::Row& row : t.rows) {
        Json cells = Json::array();
        for (const Cell& c : row.cells) cells.push_back(jsonCell(c));
        rows.push_back({{"label", row.label}, {"cells", cells}});
      }
      Json jt = {{"title", t.title}};
      if (!t.array.empty()) {
        jt["array"] = t.array;
        jt["slot"] = t.slot;
      }
      if (t.dataset > 0) jt["dataset"] = t.dataset;
      jt["corner"] = t.corner;
      jt["columns"] = t.columns;
      jt["rows"] = rows;
      tables.push_back(jt);
    }
    Json changes = Json::array();
    for (const Change& c : r.changes) {
      Json jc = {{"area", c.area}};
      if (c.slot >= 0) jc["slot"] = c.slot;
      jc["element"] = c.element;
      jc["where"] = c.where;
      jc["before"] = jsonChangeValue(c, c.before);
      jc["after"] = jsonChangeValue(c, c.after);
      jc["expected"] = c.expected;
      changes.push_back(jc);
    }
    routines.push_back({{"routine", run.routine->name},
                        {"title", run.routine->title},
                        {"services", services},
                        {"warnings", warnings},
                        {"trace", trace},
                        {"tables", tables},
                        {"changes", changes}});
  }
  doc["routines"] = routines;
  doc["warnings_printed"] = printed;
  doc["unexpected_changes"] = unexpected;
  return doc;
}

}  // namespace vorax::cli
