#include "report/html.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

#include "reading/numbers.hpp"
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

std::string base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t k = 0;
  for (; k + 2 < bytes.size(); k += 3) {
    const auto a = static_cast<unsigned char>(bytes[k]);
    const auto b = static_cast<unsigned char>(bytes[k + 1]);
    const auto c = static_cast<unsigned char>(bytes[k + 2]);
    out += kDigits[a >> 2];
    out += kDigits[((a & 3) << 4) | (b >> 4)];
    out += kDigits[((b & 15) << 2) | (c >> 6)];
    out += kDigits[c & 63];
  }
  if (k < bytes.size()) {
    const auto a = static_cast<unsigned char>(bytes[k]);
    const unsigned b = k + 1 < bytes.size() ? static_cast<unsigned char>(bytes[k + 1]) : 0U;
    out += kDigits[a >> 2];
    out += kDigits[((a & 3) << 4) | (b >> 4)];
    out += k + 1 < bytes.size() ? kDigits[(b & 15) << 2] : '=';
    out += '=';
  }
  return out;
}

// 64-bit reals and 32-bit indices as little-endian bytes, as the page's DataView reads them.
void putReal(std::string& out, double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  for (int b = 0; b < 8; ++b) out += static_cast<char>((bits >> (8 * b)) & 0xff);
}

void putIndex(std::string& out, std::uint32_t k) {
  for (int b = 0; b < 4; ++b) out += static_cast<char>((k >> (8 * b)) & 0xff);
}

// The categories of a grid, row by row, in the smaller of two encodings: runs (a category byte
// and the run's length as a little-endian base-128 number) or two cells to a byte.
Json encodeCategories(const std::vector<std::uint8_t>& cats) {
  std::string runs;
  for (std::size_t k = 0; k < cats.size();) {
    std::size_t len = 1;
    while (k + len < cats.size() && cats[k + len] == cats[k]) ++len;
    runs += static_cast<char>(cats[k]);
    for (std::size_t v = len;;) {
      const auto low = static_cast<unsigned char>(v & 127);
      v >>= 7;
      if (v == 0) {
        runs += static_cast<char>(low);
        break;
      }
      runs += static_cast<char>(low | 128);
    }
    k += len;
  }
  std::string nibbles((cats.size() + 1) / 2, '\0');
  for (std::size_t k = 0; k < cats.size(); ++k) {
    nibbles[k / 2] = static_cast<char>(static_cast<unsigned char>(nibbles[k / 2]) |
                                       (cats[k] << (k % 2 == 0 ? 0 : 4)));
  }
  if (runs.size() <= nibbles.size()) return {{"enc", "runs"}, {"cats", base64(runs)}};
  return {{"enc", "nibbles"}, {"cats", base64(nibbles)}};
}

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
  return t.rows[i].cells[j].category;
}
// Whether the routine works on the cell at all ("-" in the text report).
bool isUsed(const Table& t, std::size_t i, std::size_t j) { return t.rows[i].cells[j].used; }
bool isChanged(const Table& t, std::size_t i, std::size_t j) { return t.rows[i].cells[j].changed; }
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
std::size_t noteCount(const Problem& p) { return p.notes.size() + p.notesNotShown; }

// ------------------------------------------------------------------------------------------

// Cells whose values a large page keeps: those in conflict and those given defaults.
bool keptInLargePages(Category c) {
  return c == Category::Kept || c == Category::Overwritten || c == Category::Default;
}

Json grid(const RoutineReport& r, const Table& t) {
  const std::size_t n = rowCount(t);
  std::vector<std::uint8_t> cats(n * n);
  std::string after;
  std::string changedAt;
  std::string changedBefore;
  std::string changedAfter;
  const bool full = static_cast<Index>(n) <= kHtmlValueComponents;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Category c = categoryAt(t, i, j);
      const std::size_t k = i * n + j;
      cats[k] = static_cast<std::uint8_t>(c);
      if (full) putReal(after, afterAt(t, i, j));
      if (full ? isChanged(t, i, j) : keptInLargePages(c)) {
        putIndex(changedAt, static_cast<std::uint32_t>(k));
        putReal(changedBefore, beforeAt(t, i, j));
        putReal(changedAfter, afterAt(t, i, j));
      }
    }
  }
  Json g = {{"routine", r.run->routine->name},
            {"title", t.title},
            {"array", t.array},
            {"value", t.value},
            {"dataset", t.dataset},
            {"n", n}};
  g.update(encodeCategories(cats));
  g["values"] = full ? "all" : "conflicts and defaults";
  g["after"] = full ? Json(base64(after)) : Json(nullptr);
  g["changed"] = {{"at", base64(changedAt)},
                  {"before", base64(changedBefore)},
                  {"after", base64(changedAfter)}};
  return g;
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
      cells.push_back(cell);
    }
    rows.push_back({{"label", rowLabel(t, i)}, {"cells", cells}});
  }
  Json j = {{"title", t.title}, {"corner", t.corner}, {"columns", t.columns}, {"rows", rows}};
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

Json pageData(const Problem& p, const std::vector<RoutineReport>& reports,
              const ReportOptions& options) {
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
  d["notesCount"] = noteCount(p);
  d["valueComponents"] = kHtmlValueComponents;
  Json lines = Json::array();
  for (const RoutineReport& r : reports) {
    lines.push_back({{"routine", r.run->routine->name}, {"line", summaryLine(r)}});
  }
  d["summary"] = {{"routines", lines}, {"closing", closingLine(reports)}};
  Json grids = Json::array();
  Json routines = Json::array();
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
        grids.push_back(grid(r, t));
      } else {
        tables.push_back(table(t));
      }
    }
    Json services = Json::array();
    for (const refhost::ServiceCall& call : run.services) {
      if (call.service == "HOST_MSGCHECK" || call.service == "HOST_MSGPRINT") continue;
      if (!services.empty() && services.back()["service"] == call.service) {
        services.back()["calls"] = services.back()["calls"].get<int>() + 1;
      } else {
        services.push_back({{"service", call.service}, {"calls", 1}});
      }
    }
    Json warnings = Json::array();
    for (std::size_t k = 0; k < run.services.size() && warnings.size() < kHtmlWarnings; ++k) {
      const refhost::ServiceCall& call = run.services[k];
      if (call.service != "HOST_MSGCHECK") continue;
      const refhost::GateCall& g = run.gateCalls[call.index];
      Json w = {{"gate", "\"" + g.name + "\" class " + std::to_string(g.messageClass) + " number " +
                             std::to_string(g.messageNumber)},
                {"answer", g.answer},
                {"records", Json::array()}};
      if (k + 1 < run.services.size() && run.services[k + 1].service == "HOST_MSGPRINT") {
        for (const std::string& rec : run.prints[run.services[k + 1].index].issued) {
          std::string s = rec;
          while (!s.empty() && s.back() == ' ') s.pop_back();
          w["records"].push_back(s);
        }
      }
      w["printed"] = !w["records"].empty();
      if (call.index < r.notes.size()) {
        const WarningNote& note = r.notes[call.index];
        if (!note.explanation.empty()) w["explanation"] = note.explanation;
        const auto at = gridOf.find(note.table);
        if (at != gridOf.end()) {
          w["grid"] = at->second;
          w["row"] = note.row;
          w["col"] = note.column;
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
  d["grids"] = grids;
  return d;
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
    if (slot == "@DATA@") out << scriptSafe(pageData(problem, reports, options).dump());
    if (slot == "@SCRIPT@") out << pageScript();
    from = at + slot.size();
  }
  out << page.substr(from);
}

}  // namespace vorax::cli
