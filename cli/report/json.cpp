#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include "core/numbers.hpp"
#include "core/threads.hpp"
#include "reading/reader_notes.hpp"
#include "report/report.hpp"
#include "report/session.hpp"
#include "report/wording.hpp"

namespace vorax::cli {

// ---- JSON, written as it is produced ---------------------------------------------------------
//
// One compact document. Its pieces are written one after another and never held together: the
// header, then each routine (its services and warnings, its tables and changes), then the run's
// summary. A table leaves out the cells that are neither given nor changed (category "absent",
// its bits as they were), and says how many.

namespace {

using Json = nlohmann::ordered_json;

class JsonOut {
 public:
  explicit JsonOut(std::ostream& out) : out_(&out) { buffer_.reserve(kBuffer + 64); }
  // A part of a document, kept whole (text()) for a JsonOut of the document to write as items.
  JsonOut() = default;
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;
  ~JsonOut() { flush(); }

  // A name and a value inside an object; the first of an object has no comma before it.
  JsonOut& key(std::string_view k) {
    comma();
    string(k);
    put(':');
    fresh_ = true;
    return *this;
  }
  JsonOut& open(char c) {
    comma();
    put(c);
    fresh_ = true;
    return *this;
  }
  JsonOut& close(char c) {
    put(c);
    fresh_ = false;
    return *this;
  }
  JsonOut& value(std::string_view s) {
    comma();
    string(s);
    return *this;
  }
  JsonOut& value(const char* s) { return value(std::string_view(s)); }
  JsonOut& value(const std::string& s) { return value(std::string_view(s)); }
  JsonOut& value(std::int64_t x) {
    comma();
    number(x);
    return *this;
  }
  JsonOut& value(std::size_t x) {
    comma();
    number(x);
    return *this;
  }
  JsonOut& value(int x) { return value(static_cast<std::int64_t>(x)); }
  JsonOut& value(bool b) {
    comma();
    put(b ? "true" : "false");
    return *this;
  }
  JsonOut& null() {
    comma();
    put("null");
    return *this;
  }
  JsonOut& real(double x) {
    comma();
    appendReal(buffer_, x);
    return spill();
  }
  JsonOut& strings(const std::vector<std::string>& list) {
    open('[');
    for (const std::string& s : list) value(s);
    return close(']');
  }
  // Values already written as JSON, each after a comma (",{...},{...}"), as the next items of
  // the open array.
  JsonOut& items(std::string_view json) {
    if (json.empty()) return *this;
    if (fresh_) json.remove_prefix(1);
    fresh_ = false;
    if (json.size() < kBuffer) {
      put(json);
    } else {
      flush();
      out_->write(json.data(), static_cast<std::streamsize>(json.size()));
    }
    return *this;
  }
  // What is written so far handed to the stream.
  void flush() {
    if (out_ == nullptr) return;  // a part: kept whole
    out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  // A part's items so far, each after a comma (what items() takes); and the part made empty to
  // hold the next items.
  std::string_view text() const { return buffer_; }
  void restart() {
    buffer_.clear();
    fresh_ = false;
  }

  // A real added to `out`: the shortest form that reads back to the same 64-bit value; a value
  // JSON has no number for (NaN, an infinity) as its name in a string.
  static void appendReal(std::string& out, double x) {
    if (!std::isfinite(x)) {
      appendString(out, formatReal(x));
      return;
    }
    if (x == 0 && std::signbit(x)) {  // "-0" would read back as the integer 0
      out += "-0.0";
      return;
    }
    cli::appendReal(out, x);
  }
  template <typename Number>
  static void appendNumber(std::string& out, Number x) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
  }
  // A string added to `out`, quoted, with what JSON escapes escaped.
  static void appendString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t from = 0;  // the characters from here on need no escape, up to k
    std::size_t k = 0;
    // Eight characters at a time where none needs an escape.
    for (std::uint64_t w = 0; k + 8 <= s.size(); k += 8) {
      std::memcpy(&w, s.data() + k, sizeof w);
      if (needsEscape(w)) break;
    }
    for (; k < s.size(); ++k) {
      const char c = s[k];
      const auto u = static_cast<unsigned char>(c);
      if (c != '"' && c != '\\' && u >= 0x20) continue;
      out.append(s.substr(from, k - from));
      from = k + 1;
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else {
        static const char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[u >> 4];
        out += kHex[u & 15];
      }
    }
    out.append(s.substr(from));
    out += '"';
  }

 private:
  // The document is gathered in a buffer and handed to the stream a block at a time, not a
  // character at a time.
  static constexpr std::size_t kBuffer = 1 << 16;

  void put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kBuffer) flush();
  }
  void put(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() >= kBuffer) flush();
  }
  JsonOut& spill() {
    if (buffer_.size() >= kBuffer) flush();
    return *this;
  }
  template <typename Number>
  void number(Number x) {
    appendNumber(buffer_, x);
    spill();
  }
  void comma() {
    if (!fresh_) put(',');
    fresh_ = false;
  }
  // Whether any of the 8 bytes of w is a control character, a quote or a backslash (each byte
  // tested at once, without a borrow from one byte into the next).
  static bool needsEscape(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const std::uint64_t control = (w - kOnes * 0x20) & ~w & kHigh;  // a byte below 0x20
    return (control | zeroByte(w ^ (kOnes * '"')) | zeroByte(w ^ (kOnes * '\\'))) != 0;
  }

  void string(std::string_view s) {
    appendString(buffer_, s);
    spill();
  }

  std::ostream* out_ = nullptr;
  std::string buffer_;
  bool fresh_ = true;
};

bool listed(bool changed, Category c) { return changed || c != Category::Absent; }

// Readers of the packed logs of the document's own, one per thread writing it, so that it is
// written beside the other outputs while they read the same logs.
struct LogReaders {
  PrintLog::Reader prints;
  WarningExplanations::Reader explanations;
};

void jsonWarning(JsonOut& j, const RoutineRun& run, const RoutineReport& r, std::size_t k,
                 LogReaders& readers) {
  const ServiceLog::Entry call = run.services[k];
  const refhost::GateCall& g = run.gateCalls[call.index];
  j.open('{');
  j.key("name").value(g.name);
  j.key("class").value(g.messageClass);
  j.key("number").value(g.messageNumber);
  j.key("level").value(g.level);
  j.key("setting").value(g.setting);
  j.key("p6").value(g.p6);
  j.key("p7").value(g.p7);
  j.key("p8").value(g.p8);
  j.key("answer").value(g.answer);
  j.key("records");
  if (const PrintLog::Print* print = run.printAfter(k, &readers.prints)) {
    j.strings(print->issued);
  } else {
    j.null();
  }
  if (call.index < r.explanations.size()) {
    const WarningExplanation& e = r.explanations.read(call.index, readers.explanations);
    j.key("explanation");
    if (e.text.empty()) {
      j.null();
    } else {
      j.value(e.text);
    }
    if (e.table >= 0) {
      j.key("cell").open('{');
      j.key("table").value(e.table);
      j.key("row").value(e.row);
      j.key("column").value(e.column);
      j.close('}');
    }
  }
  j.close('}');
}

// The end of a cell's object, by category: `,"category":"filled"}`.
using CellTails = std::array<std::string, kCategoryCount>;
CellTails cellTails() {
  CellTails tails;
  for (int k = 0; k < kCategoryCount; ++k) {
    tails[static_cast<std::size_t>(k)] = ",\"category\":";
    JsonOut::appendString(tails[static_cast<std::size_t>(k)],
                          categoryKey(static_cast<Category>(k)));
    tails[static_cast<std::size_t>(k)] += '}';
  }
  return tails;
}

// The listed cells of row r, each as an object after a comma, added to `out`: what
// JsonOut::items takes. Returns how many cells the row leaves out.
std::size_t appendCells(std::string& out, const Cells& cells, std::size_t r,
                        const CellTails& tails) {
  std::string head = ",{\"row\":";
  JsonOut::appendNumber(head, r);
  head += ",\"column\":";
  std::size_t left = 0;
  std::size_t column = 0;
  for (auto it = cells.begin(); it != cells.end(); ++it, ++column) {
    // Most cells of a large table are left out: their values are not looked up.
    if (!listed(cells.changed(column), cells.category(column))) {
      ++left;
      continue;
    }
    const Cell cell = *it;
    out += head;
    JsonOut::appendNumber(out, column);
    if (cell.used) {  // else a cell the routine leaves alone
      out += ",\"value\":";
      JsonOut::appendReal(out, cell.after);
    }
    if (cell.changed) {
      out += ",\"before\":";
      JsonOut::appendReal(out, cell.before);
    }
    if (cell.notANumber) out += ",\"non_finite\":true";
    out += tails[static_cast<std::size_t>(cell.category)];
  }
  return left;
}

void jsonTable(JsonOut& j, const Table& t) {
  j.open('{');
  j.key("title").value(t.title);
  if (!t.array.empty()) {
    j.key("array").value(t.array);
    j.key("slot").value(t.slot);
  }
  if (t.dataset > 0) j.key("dataset").value(t.dataset);
  if (!t.value.empty()) j.key("value").value(t.value);
  if (!t.sameAs.empty()) j.key("same_as").value(t.sameAs);
  j.key("corner").value(t.corner);
  j.key("columns").strings(t.columns);
  j.key("rows").open('[');
  for (const Table::Row& row : t.rows) j.value(row.label);
  j.close(']');
  std::size_t left = 0;
  j.key("cells").open('[');
  // The cells a band of rows at a time, the bands made at once and written in order.
  const CellTails tails = cellTails();
  struct Band {
    std::string text;
    std::size_t left = 0;  // cells the band leaves out
  };
  const std::size_t rows = t.rows.size();
  const std::size_t step = bandRows(t.columns.size());
  inOrder<Band>((rows + step - 1) / step,
                [&](std::size_t b, Band& band) {
                  band.text.clear();
                  band.left = 0;
                  for (std::size_t r = b * step; r < std::min(rows, (b + 1) * step); ++r) {
                    band.left += appendCells(band.text, t.rows[r].cells, r, tails);
                  }
                },
                [&](std::size_t, Band& band) {
                  j.items(band.text);
                  left += band.left;
                });
  j.close(']');
  j.key("cells_left_out").value(left);
  j.close('}');
}

// Service calls a band of the warnings list looks at.
constexpr std::size_t kCallsPerBand = std::size_t{1} << 10;
// Notes a band of the notes list holds (a quarter of a MiB of text or so).
constexpr std::size_t kNotesPerBand = std::size_t{1} << 10;

void jsonRoutine(JsonOut& j, const Problem& p, const RoutineReport& r) {
  const RoutineRun& run = *r.run;
  j.open('{');
  j.key("routine").value(run.routine->name);
  j.key("title").value(run.routine->title);
  j.key("summary").value(summaryLine(r));
  j.key("categories").open('{');
  const auto cc = categoryCounts(r);
  for (int k = 0; k < kCategoryCount; ++k) {
    j.key(categoryKey(static_cast<Category>(k))).value(cc[static_cast<std::size_t>(k)]);
  }
  j.close('}');
  j.key("services").open('[');
  std::size_t parFetch = 0;
  for (const ServiceLog::Entry call : run.services) {
    j.open('{');
    j.key("service").value(call.service);
    if (call.service == "HOST_MSGPRINT") {
      j.key("records").value(run.prints.records(call.index));
    } else if (call.service == "HOST_PARFETCH") {
      j.key("dataset").value(run.parFetchCalls[call.index].datasetCell);
      j.key("alternative_factor_switch")
          .value(parFetch < p.alternativeFactorSwitch.size() ? p.alternativeFactorSwitch[parFetch]
                                                             : std::int64_t{0});
      ++parFetch;
    }
    j.close('}');
  }
  j.close(']');
  j.key("warnings").open('[');
  // The warnings of a band of service calls at a time (a large problem's run may warn a million
  // times), the bands made at once and written in order.
  struct Band {
    JsonOut json;
    LogReaders readers;
  };
  const std::size_t calls = run.services.size();
  inOrder<Band>((calls + kCallsPerBand - 1) / kCallsPerBand,
                [&](std::size_t b, Band& band) {
                  band.json.restart();
                  for (std::size_t k = b * kCallsPerBand;
                       k < std::min(calls, (b + 1) * kCallsPerBand); ++k) {
                    if (run.services[k].service == "HOST_MSGCHECK") {
                      jsonWarning(band.json, run, r, k, band.readers);
                    }
                  }
                },
                [&](std::size_t, Band& band) { j.items(band.json.text()); });
  j.close(']');
  j.key("trace").open('[');
  for (const refhost::UnitLine& line : run.unitLines) {
    j.open('{');
    j.key("unit").value(static_cast<std::int64_t>(line.unit));
    j.key("text").value(line.text);
    j.close('}');
  }
  j.close(']');
  j.key("tables").open('[');
  for (const Table& t : r.tables) jsonTable(j, t);
  j.close(']');
  j.key("changes").open('[');
  for (const Change& c : r.changes) {
    j.open('{');
    j.key("area").value(c.area);
    if (c.slot >= 0) j.key("slot").value(c.slot);
    j.key("element").value(c.element);
    j.key("where").value(c.where);
    for (const auto& [name, bits] : {std::pair{"before", c.before}, std::pair{"after", c.after}}) {
      j.key(name);
      if (c.unknown) {
        j.null();
      } else if (c.real) {
        j.real(realOf(bits));
      } else {
        j.value(bits);
      }
    }
    j.key("expected").value(c.expected);
    j.close('}');
  }
  j.close(']');
  j.close('}');
}

}  // namespace

void writeJson(std::ostream& out, const Problem& p, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  JsonOut j(out);
  const HostControls& h = p.host;
  j.open('{');
  j.key("vorax").value(VORAX_VERSION);
  j.key("problem").open('{');
  j.key("file").value(p.file);
  j.key("title").value(p.title);
  j.close('}');
  j.key("library").value(options.library);
  j.key("cells_listed").value(kJsonCellsListed);
  j.key("components").open('[');
  for (const Component& c : p.components) {
    j.open('{');
    j.key("id").value(c.id);
    j.key("formula").value(c.formula);
    j.close('}');
  }
  j.close(']');
  j.key("datasets").value(p.datasets);
  j.key("groups").strings(p.groups);
  j.key("host").open('{');
  j.key("missing_value_marker").real(h.marker);
  j.key("symmetry_tolerance").real(h.tolerance);
  j.key("diagnostic_level").value(h.diagnosticLevel);
  j.key("host_setting").value(h.hostSetting);
  j.key("suppression_switch").value(h.suppressionSwitch);
  j.key("message_control_20").value(h.messageControl20);
  j.key("quote_character").value(std::string(1, h.quote));
  j.key("trace_unit").value(static_cast<std::int64_t>(h.traceUnit));
  j.key("gate_answers").open('{');
  j.key("answers").open('[');
  for (std::int64_t a : h.gateAnswers) j.value(a);
  j.close(']');
  j.key("thereafter").value(h.gateThereafter);
  j.close('}');
  j.close('}');
  // Every note, as the text gives the first few of each kind: a band at a time (a large problem
  // may have a million), the bands worded at once and written in order.
  j.key("notes").open('[');
  const std::size_t notes = p.noteCount();
  inOrder<JsonOut>((notes + kNotesPerBand - 1) / kNotesPerBand,
                   [&](std::size_t b, JsonOut& band) {
                     band.restart();
                     forEachNote(p, b * kNotesPerBand, std::min(notes, (b + 1) * kNotesPerBand),
                                 [&](const Diagnostic& d) { band.value(reportNote(p, d)); });
                   },
                   [&](std::size_t, JsonOut& band) { j.items(band.text()); });
  j.close(']');
  j.key("notes_total").value(p.noteCount());
  j.key("routines").open('[');
  std::size_t printed = 0;
  std::size_t unexpected = 0;
  for (const RoutineReport& r : reports) {
    printed += r.printed;
    unexpected += r.unexpected;
    jsonRoutine(j, p, r);
  }
  j.close(']');
  j.key("summary").value(closingLine(reports));
  j.key("warnings_printed").value(printed);
  j.key("unexpected_changes").value(unexpected);
  j.close('}');
  j.flush();
  out << '\n';
}

Json toJson(const Problem& p, const std::vector<RoutineReport>& reports,
            const ReportOptions& options) {
  std::ostringstream out;
  writeJson(out, p, reports, options);
  return Json::parse(out.str());
}

}  // namespace vorax::cli
