#include "report/page.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

#include "core/numbers.hpp"
#include "report/builder.hpp"
#include "report/page_assets.hpp"

namespace vorax::cli {
namespace {

using Json = nlohmann::ordered_json;

// The colour of each category, in Category order: the Okabe-Ito palette (distinguishable with
// every common colour-vision deficiency, and in print), white for "not given" and grey for cells
// outside what the routine does.
constexpr const char* kColours[kCategoryCount] = {
    "#9a9a9a",  // not part
    "#009E73",  // equal: bluish green
    "#56B4E9",  // filled: sky blue
    "#0072B2",  // kept: blue
    "#D55E00",  // overwritten: vermillion
    "#CC79A7",  // default: reddish purple
    "#E69F00",  // set: orange
    "#F0E442",  // untouched: yellow
    "#ffffff",  // absent: white
};

// Bytes written to a stream in base64 as they come, in blocks; finish() pads the last group.
class Base64Out {
 public:
  explicit Base64Out(std::ostream& out) : out_(out) {}
  Base64Out(const Base64Out&) = delete;
  Base64Out& operator=(const Base64Out&) = delete;
  ~Base64Out() { finish(); }

  void byte(std::uint8_t b) {
    group_[held_++] = b;
    if (held_ == 3) emit(3);
  }
  // 64-bit reals and 32-bit indices as little-endian bytes, as the page's DataView reads them.
  void real(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    for (int b = 0; b < 8; ++b) byte(static_cast<std::uint8_t>((bits >> (8 * b)) & 0xff));
  }
  void index(std::uint32_t k) {
    for (int b = 0; b < 4; ++b) byte(static_cast<std::uint8_t>((k >> (8 * b)) & 0xff));
  }
  void finish() {
    if (held_ > 0) emit(held_);
    out_.write(block_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  void emit(std::size_t count) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t k = count; k < 3; ++k) group_[k] = 0;
    const unsigned a = group_[0];
    const unsigned b = group_[1];
    const unsigned c = group_[2];
    if (used_ + 4 > block_.size()) {
      out_.write(block_.data(), static_cast<std::streamsize>(used_));
      used_ = 0;
    }
    block_[used_++] = kDigits[a >> 2];
    block_[used_++] = kDigits[((a & 3) << 4) | (b >> 4)];
    block_[used_++] = count > 1 ? kDigits[((b & 15) << 2) | (c >> 6)] : '=';
    block_[used_++] = count > 2 ? kDigits[c & 63] : '=';
    held_ = 0;
  }

  std::ostream& out_;
  std::array<std::uint8_t, 3> group_{};
  std::size_t held_ = 0;
  std::array<char, 4096> block_{};
  std::size_t used_ = 0;
};

Json jsonReal(double x) {
  if (std::isfinite(x)) return x;
  return formatReal(x);
}

// ---- What the page reads of the report --------------------------------------------------
// The page reads a table's cells only through these, so that a change in how the report keeps
// its cells touches nothing else here.

std::size_t rowCount(const Table& t) { return t.rows.size(); }
std::size_t columnCount(const Table& t, std::size_t i) { return t.rows[i].cells.size(); }
const std::string& rowLabel(const Table& t, std::size_t i) { return t.rows[i].label; }
Category categoryAt(const Table& t, std::size_t i, std::size_t j) {
  return t.rows[i].cells.category(j);
}
// Whether the routine works on the cell at all ("-" in the text report).
bool isUsed(const Table& t, std::size_t i, std::size_t j) { return t.rows[i].cells.used(j); }
bool isChanged(const Table& t, std::size_t i, std::size_t j) { return t.rows[i].cells.changed(j); }
double afterAt(const Table& t, std::size_t i, std::size_t j) { return t.rows[i].cells[j].after; }
// The value before the routine; only asked of a changed cell or one in conflict.
double beforeAt(const Table& t, std::size_t i, std::size_t j) { return t.rows[i].cells[j].before; }

// A file's name without its folder: the page is mailed, and names no folder of this machine.
std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The notes the page shows, and how many there are in all. A note that names a file of its own
// (a CSV table the problem reads) names it without its folder.
std::vector<std::string> shownNotes(const Problem& p, const ReportOptions& options) {
  // The options' notes are those of the problem, maybe followed by a line that counts the rest.
  const std::size_t shown = std::min(options.notes.size(), p.notes.size());
  std::vector<std::string> notes;
  for (std::size_t k = 0; k < shown; ++k) {
    const std::string& file = p.notes[k].file;
    const std::string& text = options.notes[k];
    if (!file.empty() && text.rfind(file, 0) == 0) {
      notes.push_back(fileName(file) + text.substr(file.size()));
    } else {
      notes.push_back(text);
    }
  }
  return notes;
}

// ------------------------------------------------------------------------------------------

// Cells whose values a large page keeps: those in conflict and those given defaults.
bool keptInLargePages(Category c) {
  return c == Category::Kept || c == Category::Overwritten || c == Category::Default;
}

std::string escapeHtml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// JSON inside a script element: "</" would end the element early.
std::string scriptSafe(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t k = 0; k < json.size(); ++k) {
    if (json[k] == '<' && k + 1 < json.size() && (json[k + 1] == '/' || json[k + 1] == '!')) {
      out += "\\u003c";
      continue;
    }
    out += json[k];
  }
  return out;
}

// One grid of the page's data, written as it is encoded, so that no picture of its cells is
// kept: its categories row by row in the smaller of two encodings (runs: a category byte and the
// run's length as a little-endian base-128 number; or two cells to a byte), the values of every
// cell on a page of up to kHtmlValueComponents components, and the cells whose values change or
// that a large page keeps by index with their values before and after.
void writeGrid(std::ostream& out, const RoutineReport& r, const Table& t) {
  const std::size_t n = rowCount(t);
  const std::size_t cells = n * n;
  const bool full = static_cast<Index>(n) <= kHtmlValueComponents;
  // Calls f(k, i, j) for each cell k, row i by row (k = i n + j).
  const auto eachCell = [&](auto&& f) {
    for (std::size_t i = 0, k = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j, ++k) f(k, i, j);
    }
  };
  // Calls `run(category, length)` for each run of equal categories, and `cell(i, j)` for each
  // cell on the way.
  const auto eachRun = [&](auto&& run, auto&& cell) {
    std::uint8_t current = 0;
    std::size_t length = 0;
    eachCell([&](std::size_t, std::size_t i, std::size_t j) {
      cell(i, j);
      const auto c = static_cast<std::uint8_t>(categoryAt(t, i, j));
      if (length > 0 && c == current) {
        ++length;
        return;
      }
      if (length > 0) run(current, length);
      current = c;
      length = 1;
    });
    if (length > 0) run(current, length);
  };
  const auto stored = [&](std::size_t i, std::size_t j) {
    return full ? isChanged(t, i, j) : keptInLargePages(categoryAt(t, i, j));
  };
  // The rows that hold a cell whose values are stored, found in the walk that sizes the runs,
  // so that the walks over the stored cells pass over the other rows (most, in a large table).
  std::vector<char> storedIn(n, 0);
  std::size_t runBytes = 0;
  eachRun(
      [&](std::uint8_t, std::size_t length) {
        for (++runBytes; length > 0; length >>= 7) ++runBytes;
      },
      [&](std::size_t i, std::size_t j) {
        if (stored(i, j)) storedIn[i] = 1;
      });
  const bool runs = runBytes <= (cells + 1) / 2;
  // Calls f(k, i, j) for each cell k whose values are stored.
  const auto eachStored = [&](auto&& f) {
    for (std::size_t i = 0; i < n; ++i) {
      if (storedIn[i] == 0) continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (stored(i, j)) f(i * n + j, i, j);
      }
    }
  };

  Json head = {{"routine", r.run->routine->name},
               {"title", t.title},
               {"array", t.array},
               {"value", t.value},
               {"dataset", t.dataset},
               {"n", n},
               {"enc", runs ? "runs" : "nibbles"},
               {"values", full ? "all" : "conflicts and defaults"}};
  std::string text = head.dump();
  text.pop_back();  // the closing brace: the encoded fields follow
  out << scriptSafe(text) << ",\"cats\":\"";
  {
    Base64Out b(out);
    if (runs) {
      eachRun(
          [&](std::uint8_t c, std::size_t length) {
            b.byte(c);
            for (;;) {
              const auto low = static_cast<std::uint8_t>(length & 127);
              length >>= 7;
              if (length == 0) {
                b.byte(low);
                break;
              }
              b.byte(low | 128);
            }
          },
          [](std::size_t, std::size_t) {});
    } else {
      // Two cells to a byte, the first in the low half.
      std::uint8_t low = 0;
      bool half = false;
      eachCell([&](std::size_t, std::size_t i, std::size_t j) {
        const auto c = static_cast<std::uint8_t>(categoryAt(t, i, j));
        if (half) b.byte(static_cast<std::uint8_t>(low | c << 4));
        low = c;
        half = !half;
      });
      if (half) b.byte(low);
    }
  }
  out << "\",\"after\":";
  if (full) {
    out << '"';
    {
      Base64Out b(out);
      eachCell([&](std::size_t, std::size_t i, std::size_t j) { b.real(afterAt(t, i, j)); });
    }
    out << '"';
  } else {
    out << "null";
  }
  out << ",\"changed\":{\"at\":\"";
  {
    Base64Out b(out);
    eachStored(
        [&](std::size_t k, std::size_t, std::size_t) { b.index(static_cast<std::uint32_t>(k)); });
  }
  out << "\",\"before\":\"";
  {
    Base64Out b(out);
    eachStored([&](std::size_t, std::size_t i, std::size_t j) { b.real(beforeAt(t, i, j)); });
  }
  out << "\",\"after\":\"";
  {
    Base64Out b(out);
    eachStored([&](std::size_t, std::size_t i, std::size_t j) { b.real(afterAt(t, i, j)); });
  }
  out << "\"}";
  // The cells given as NaN or an infinity, by index; only in a grid that has any.
  if (std::any_of(t.rows.begin(), t.rows.end(),
                  [](const Table::Row& row) { return row.cells.notANumberCount() > 0; })) {
    out << ",\"nonFinite\":\"";
    {
      Base64Out b(out);
      for (std::size_t i = 0; i < n; ++i) {
        const Cells& row = t.rows[i].cells;
        if (row.notANumberCount() == 0) continue;
        for (std::size_t j = 0; j < row.size(); ++j) {
          if (row.notANumber(j)) b.index(static_cast<std::uint32_t>(i * n + j));
        }
      }
    }
    out << '"';
  }
  out << '}';
}

Json table(const Table& t) {
  Json rows = Json::array();
  for (std::size_t i = 0; i < rowCount(t); ++i) {
    Json cells = Json::array();
    for (std::size_t j = 0; j < columnCount(t, i); ++j) {
      if (!isUsed(t, i, j)) {
        cells.push_back(nullptr);
        continue;
      }
      Json cell = {jsonReal(afterAt(t, i, j)), static_cast<int>(categoryAt(t, i, j))};
      if (isChanged(t, i, j)) cell.push_back(jsonReal(beforeAt(t, i, j)));
      // Given as NaN or an infinity: a fourth element, true (the third null where unchanged).
      if (t.rows[i].cells.notANumber(j)) {
        if (!isChanged(t, i, j)) cell.push_back(nullptr);
        cell.push_back(true);
      }
      cells.push_back(cell);
    }
    rows.push_back({{"label", rowLabel(t, i)}, {"cells", cells}});
  }
  Json j = {{"title", t.title}, {"corner", t.corner}, {"columns", shownColumns(t)}, {"rows", rows}};
  if (!t.sameAs.empty()) j["sameAs"] = t.sameAs;
  if (!t.alsoBy.empty()) j["alsoBy"] = t.alsoBy;
  return j;
}

// The library by the name of the file it is (its version is in the name, libvorax.so.1.0.0),
// not the link it was loaded through.
std::string libraryName(const std::string& path) {
  if (path.empty()) return "";
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  const std::string name = fileName(path);
  if (error || real.filename() == name) return name;
  return name + " (" + real.filename().string() + ")";
}

// The page's data but its grids, which are written after it as they are encoded; `grids` gets
// the routine and table of each, in the order the data names them.
Json pageData(const Problem& p, const std::vector<RoutineReport>& reports,
              const ReportOptions& options,
              std::vector<std::pair<const RoutineReport*, const Table*>>& grids) {
  Json d;
  d["format"] = 1;
  d["vorax"] = VORAX_VERSION;
  d["title"] = p.title.empty() ? fileName(p.file) : p.title;
  d["file"] = fileName(p.file);
  d["library"] = libraryName(options.library);
  Json ids = Json::array();
  for (const Component& c : p.components) ids.push_back(c.id);
  d["components"] = ids;
  d["datasets"] = p.datasets;
  d["marker"] = jsonReal(p.host.marker);
  Json cats = Json::array();
  for (int k = 0; k < kCategoryCount; ++k) {
    const auto c = static_cast<Category>(k);
    cats.push_back({{"key", std::string(categoryKey(c))},
                    {"text", std::string(categoryText(c))},
                    {"colour", kColours[k]}});
  }
  d["categories"] = cats;
  d["notes"] = shownNotes(p, options);
  d["notesCount"] = p.noteCount();
  d["valueComponents"] = kHtmlValueComponents;
  Json lines = Json::array();
  for (const RoutineReport& r : reports) {
    lines.push_back({{"routine", r.run->routine->name}, {"line", summaryLine(r)}});
  }
  d["summary"] = {{"routines", lines}, {"closing", closingLine(reports)}};
  Json routines = Json::array();
  // The page's own readers of the packed logs, so that it is written beside the other outputs
  // while they read the same logs.
  PrintLog::Reader printReader;
  WarningExplanations::Reader explanationReader;
  for (const RoutineReport& r : reports) {
    const RoutineRun& run = *r.run;
    std::map<int, int> gridOf;  // the routine's table index -> the page's grid index
    Json routineGrids = Json::array();
    Json tables = Json::array();
    for (std::size_t k = 0; k < r.tables.size(); ++k) {
      const Table& t = r.tables[k];
      if (t.pairs) {
        gridOf[static_cast<int>(k)] = static_cast<int>(grids.size());
        routineGrids.push_back(grids.size());
        grids.emplace_back(&r, &t);
      } else {
        tables.push_back(table(t));
      }
    }
    Json services = Json::array();
    for (const ServiceLog::Entry call : run.services) {
      if (call.service == "HOST_MSGCHECK" || call.service == "HOST_MSGPRINT") continue;
      const std::string service(call.service);
      if (!services.empty() && services.back()["service"] == service) {
        services.back()["calls"] = services.back()["calls"].get<int>() + 1;
      } else {
        services.push_back({{"service", service}, {"calls", 1}});
      }
    }
    Json warnings = Json::array();
    for (std::size_t k = 0; k < run.services.size() && warnings.size() < kHtmlWarnings; ++k) {
      const ServiceLog::Entry call = run.services[k];
      if (call.service != "HOST_MSGCHECK") continue;
      const refhost::GateCall& g = run.gateCalls[call.index];
      Json w = {{"gate", "\"" + g.name + "\" class " + std::to_string(g.messageClass) + " number " +
                             std::to_string(g.messageNumber)},
                {"answer", g.answer},
                {"records", Json::array()}};
      if (const PrintLog::Print* print = run.printAfter(k, &printReader)) {
        for (const std::string& rec : print->issued) {
          std::string s = rec;
          while (!s.empty() && s.back() == ' ') s.pop_back();
          w["records"].push_back(s);
        }
      }
      w["printed"] = !w["records"].empty();
      if (call.index < r.explanations.size()) {
        const WarningExplanation& e = r.explanations.read(call.index, explanationReader);
        if (!e.text.empty()) w["explanation"] = e.text;
        const auto at = gridOf.find(e.table);
        if (at != gridOf.end()) {
          w["grid"] = at->second;
          w["row"] = e.row;
          w["col"] = e.column;
        }
      }
      warnings.push_back(w);
    }
    routines.push_back({{"name", run.routine->name},
                        {"title", run.routine->title},
                        {"summary", summaryLine(r)},
                        {"services", services},
                        {"warnings", warnings},
                        {"warningsNotListed", run.gateCalls.size() - warnings.size()},
                        {"grids", routineGrids},
                        {"tables", tables}});
  }
  d["routines"] = routines;
  // The cell each note shown concerns, in the first grid that shows it: [grid, row, column]
  // from 0; null for a note about no cell, or about one no grid shows.
  Json noteCells = Json::array();
  for (std::size_t k = 0; k < d["notes"].size(); ++k) {
    const Diagnostic& note = p.notes[k];
    Json at = nullptr;
    for (std::size_t g = 0; note.array != nullptr && g < grids.size() && at.is_null(); ++g) {
      const RoutineReport& r = *grids[g].first;
      const int t = pairTable(r, *note.array, note.cell.s, static_cast<int>(note.cell.v));
      if (t >= 0 && &r.tables[static_cast<std::size_t>(t)] == grids[g].second) {
        at = {g, note.cell.i - 1, note.cell.j - 1};
      }
    }
    noteCells.push_back(at);
  }
  d["noteCells"] = noteCells;
  return d;
}

void writeData(std::ostream& out, const Problem& problem, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  std::vector<std::pair<const RoutineReport*, const Table*>> grids;
  std::string data = scriptSafe(pageData(problem, reports, options, grids).dump());
  data.pop_back();  // the closing brace: the grids follow
  out << data << ",\"grids\":[";
  for (std::size_t k = 0; k < grids.size(); ++k) {
    if (k > 0) out << ',';
    writeGrid(out, *grids[k].first, *grids[k].second);
  }
  out << "]}";
}

}  // namespace

void writeHtml(std::ostream& out, const Problem& problem, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  const std::string title =
      "vorax: " + (problem.title.empty() ? fileName(problem.file) : problem.title);
  // The template's placeholders, in the order they stand in it.
  const std::string_view page = pageTemplate();
  std::size_t from = 0;
  for (const std::string_view slot : {"@TITLE@", "@STYLE@", "@DATA@", "@SCRIPT@"}) {
    const std::size_t at = page.find(slot, from);
    out << page.substr(from, at - from);
    if (slot == "@TITLE@") out << escapeHtml(title);
    if (slot == "@STYLE@") out << pageStyle();
    if (slot == "@DATA@") writeData(out, problem, reports, options);
    if (slot == "@SCRIPT@") out << pageScript();
    from = at + slot.size();
  }
  out << page.substr(from);
}

}  // namespace vorax::cli
