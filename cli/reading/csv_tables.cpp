#include "reading/csv_tables.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "core/numbers.hpp"
#include "reading/reader.hpp"

namespace vorax::cli {

namespace {

// The problem file's directory ("": the working directory, also for standard input). A problem
// file names tables beside it or below its directory, so that it cannot make vorax read (and
// quote in its messages) any other file of the user's: the table is opened beneath it.
std::string problemDirectory(const std::string& problemFile) {
  if (problemFile == "(standard input)") return "";
  const auto slash = problemFile.rfind('/');
  return slash == std::string::npos ? "" : problemFile.substr(0, slash == 0 ? 1 : slash);
}

// The table's path, beside the problem file, as messages name it.
std::string besideProblem(const std::string& problemFile, const std::string& path) {
  const std::string dir = problemDirectory(problemFile);
  return dir.empty() ? path : dir + (dir == "/" ? "" : "/") + path;
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A real as a CSV cell holds it: a decimal number, or NaN, -NaN, Infinity, -Infinity spelled
// as in the problem file and nothing else (from_chars would take "inf", "nan" and "infinity" in
// any case too). `tooLarge` tells a number beyond a 64-bit real.
std::optional<double> csvReal(const std::string& cell, bool& tooLarge) {
  tooLarge = false;
  const std::string s = trimmed(cell);
  if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (s == "-NaN") return -std::numeric_limits<double>::quiet_NaN();
  if (s == "Infinity") return std::numeric_limits<double>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  // At most one sign, then digits or a decimal point.
  const bool sign = !s.empty() && (s[0] == '+' || s[0] == '-');
  const char* digits = s.data() + sign;
  if (digits == s.data() + s.size() ||
      !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) {
    return std::nullopt;
  }
  double x = 0;
  const char* first = s.data() + (sign && s[0] == '+');  // from_chars takes no plus
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), x);
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Only too large a magnitude is refused; a value too small to hold is its nearest, 0.
    tooLarge = std::fabs(std::strtod(s.c_str(), nullptr)) > 1;
    if (tooLarge) return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
  }
  if (ec != std::errc()) return std::nullopt;
  return x;
}

// Whether a cell spells NaN or an infinity some other way: "inf", "nan", "+Infinity", "-INF".
bool otherSpecialSpelling(const std::string& cell) {
  std::string s = trimmed(cell);
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.erase(0, 1);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s == "inf" || s == "infinity" || s == "nan";
}

}  // namespace

CsvTableReader::CsvTableReader(ProblemReader& reader, const SectionSchema& s, const ListSchema& l)
    : reader_(reader),
      c_(reader.checker()),
      p_(reader.problem()),
      s_(s),
      l_(l),
      a_(*l.fields.front().array),
      oneDataSet_(a_.layout == Layout::TauPair) {}

void CsvTableReader::fail(std::int64_t line, std::int64_t column, const std::string& what) {
  c_.errorIn(path_, {line, column}, what);
}

void CsvTableReader::read(const Json& v, const Place& at) {
  if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
    c_.error(at, "expected the path of a CSV table (a string), found " + describe(v));
    return;
  }
  // The system takes a NUL for the end of a name: the path would be read cut short there.
  if (v.get_ref<const std::string&>().find('\0') != std::string::npos) {
    c_.error(at, "the path " + inQuotes(v.get_ref<const std::string&>()) +
                     " holds a NUL byte (\\u0000), which no file's name can hold");
    return;
  }
  path_ = besideProblem(p_.file, v.get_ref<const std::string&>());
  lc_ = &reader_.lists().cache(s_, l_);
  ListCache& lc = *lc_;
  if (!lc.csvFile.empty()) {
    c_.error(at, "a list takes one CSV table; " + lc.csvFile + " is read already");
    return;
  }
  lc.csvFile = path_;
  std::string text;
  std::string why;
  bool outside = false;
  if (!readWholeFileBeneath(problemDirectory(p_.file), v.get_ref<const std::string&>(),
                            "the CSV table", reader_.options().maxBytes, text, why, outside)) {
    if (outside) {
      c_.error(at, why);
    } else {
      c_.errorIn(path_, {}, why);
    }
    return;
  }
  if (std::string wide = wideTextError(text); !wide.empty()) {
    c_.errorIn(path_, {}, wide);
    return;
  }
  CsvReader csv(text);
  std::vector<CsvField> header;
  if (!csv.next(header)) {
    if (!csv.error().empty()) {
      fail(csv.errorLine(), csv.errorColumn(), csv.error());
    } else {
      fail(1, 1, "the table is empty; its first row names the columns");
    }
    return;
  }
  if (!mapHeader(header)) return;
  readRows(csv, header);
}

bool CsvTableReader::mapHeader(const std::vector<CsvField>& header) {
  ListCache& lc = *lc_;
  for (const CsvField& h : header) {
    const std::string name = trimmed(h.text);
    if (name.size() > 3 && (name.ends_with("_ij") || name.ends_with("_ji"))) dataBank_ = true;
  }
  if (header.size() == 1 && header[0].text.find(';') != std::string::npos) {
    fail(1, 1,
         "the columns are separated by semicolons; vorax reads comma-separated tables "
         "(RFC 4180): separate them with commas and write decimal points, not commas");
    return false;
  }
  bool haveI = false, haveJ = false;
  for (const CsvField& h : header) {
    const std::string name = trimmed(h.text);
    Column col{Role::Text};
    std::string base = name;
    int side = 0;
    if (dataBank_ && name.size() > 3 && name.ends_with("_ij")) {
      base = name.substr(0, name.size() - 3);
      side = 1;
    } else if (dataBank_ && name.size() > 3 && name.ends_with("_ji")) {
      base = name.substr(0, name.size() - 3);
      side = 2;
    }
    bool known = false;
    if (side == 0 && (name == "i" || name == "j")) {
      col.role = name == "i" ? Role::I : Role::J;
      (name == "i" ? haveI : haveJ) = true;
      known = true;
    } else if (side == 0 && name == "dataset" && !oneDataSet_) {
      col.role = Role::DataSet;
      known = true;
    } else if (side == 0 && (name == "source" || name == "notes")) {
      known = true;
    } else {
      for (int k = 1; k <= a_.width; ++k) {
        if (lc.valueNames[static_cast<std::size_t>(k - 1)] == base) {
          col = {Role::Value, k, side};
          known = true;
        }
      }
    }
    if (!known) {
      std::string names = "i, j";
      if (!oneDataSet_) names += ", dataset";
      for (const std::string& vn : lc.valueNames) names += ", " + vn;
      fail(h.line, h.column,
           "unknown column " + inQuotes(name) +
               // An invisible mark, named: the one a table may begin with is skipped, a second
               // or one elsewhere is not.
               (name.find("\xEF\xBB\xBF") != std::string::npos
                    ? " (it holds a byte-order mark, U+FEFF)"
                    : "") +
               "; the columns are " + names +
               ", source, notes (or, one row per unordered pair, each value name with _ij and "
               "_ji)");
      return false;
    }
    // A value (or i, j, dataset) that two columns give would be read from one of them only.
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      const Column& o = columns_[k];
      if (o.role != col.role || col.role == Role::Text) continue;
      if (col.role == Role::Value &&
          (o.value != col.value || (o.side != 0 && col.side != 0 && o.side != col.side))) {
        continue;
      }
      const int side = std::max(o.side, col.side);
      const std::string what = col.role == Role::I   ? "the pair's first component"
                               : col.role == Role::J ? "the pair's second component"
                               : col.role == Role::DataSet
                                   ? "the data set"
                                   : lc.valueNames[static_cast<std::size_t>(col.value - 1)] +
                                         (!dataBank_  ? ""
                                          : side == 1 ? " of pair (i, j)"
                                          : side == 2 ? " of pair (j, i)"
                                                      : " of both pairs");
      fail(h.line, h.column,
           "the columns " + inQuotes(trimmed(header[k].text)) + " and " + inQuotes(name) +
               " both give " + what + "; keep one of them");
      return false;
    }
    columns_.push_back(col);
  }
  // The column of each value, by side: where a note about a row's value points.
  lc.csvFields.assign(2 * static_cast<std::size_t>(a_.width), -1);
  for (std::size_t k = 0; k < columns_.size(); ++k) {
    const Column& col = columns_[k];
    if (col.role != Role::Value) continue;
    for (int side = 1; side <= 2; ++side) {
      if (col.side == 0 || col.side == side) {
        lc.csvFields[static_cast<std::size_t>((side - 1) * a_.width + col.value - 1)] =
            static_cast<int>(k);
      }
    }
  }
  if (!haveI || !haveJ) {
    fail(1, 1,
         "the header names no column " + std::string(haveI ? "j" : "i") +
             "; columns i and j hold the two component identifiers of the pair");
    return false;
  }
  return true;
}

void CsvTableReader::readRows(CsvReader& csv, const std::vector<CsvField>& header) {
  ListCache& lc = *lc_;
  std::vector<CsvField> row;
  std::vector<std::pair<int, double>> forward;
  std::vector<std::pair<int, double>> backward;
  while (csv.next(row)) {
    const std::int64_t line = csv.recordLine();
    if (line > Origin::kMaxCsvLine) {
      fail(line, 1,
           "the table goes on past line " +
               countText(static_cast<std::uint64_t>(Origin::kMaxCsvLine)) +
               ", the last one vorax can name in its messages; split it");
      return;
    }
    if (row.size() == 1 && trimmed(row[0].text).empty()) continue;  // a blank line
    if (row.size() != header.size()) {
      const bool moreFields = row.size() > header.size();
      fail(line, row.back().column,
           "the row has " + std::to_string(row.size()) + " fields and the header " +
               std::to_string(header.size()) +
               (moreFields ? "; is a decimal comma splitting a number? write 0.3, not 0,3 "
                             "(or quote text that holds a comma)"
                           : ""));
      continue;
    }
    std::optional<Index> i, j;
    DataSets sets{1, oneDataSet_ ? 1 : p_.datasets};
    bool ok = true;
    forward.clear();
    backward.clear();
    for (std::size_t k = 0; k < row.size(); ++k) {
      const CsvField& f = row[k];
      const Column& col = columns_[k];
      auto here = [&](const std::string& what) { fail(f.line, f.column, what); };
      switch (col.role) {
        case Role::I:
        case Role::J: {
          auto& which = col.role == Role::I ? i : j;
          if (f.text.empty()) {
            here("the component identifier is empty");
            ok = false;
            break;
          }
          which = reader_.component(f.text, here);
          ok = ok && which.has_value();
          break;
        }
        case Role::DataSet: {
          const std::string t = trimmed(f.text);
          if (t.empty()) break;
          Index ds = 0;
          const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), ds);
          if (ec != std::errc() || end != t.data() + t.size() || ds < 1 || ds > p_.datasets) {
            here(inQuotes(t) + " is not a data set; expected an integer from 1 to " +
                 std::to_string(p_.datasets));
            ok = false;
            break;
          }
          sets = {ds, ds};
          break;
        }
        case Role::Value: {
          if (trimmed(f.text).empty()) break;
          bool tooLarge = false;
          const auto x = csvReal(f.text, tooLarge);
          if (tooLarge) {
            here(inQuotes(trimmed(f.text)) + " is beyond the range of a 64-bit real");
            ok = false;
            break;
          }
          if (!x) {
            here(inQuotes(f.text) + " is not a number" +
                 (f.text.find(',') != std::string::npos
                      ? "; write the decimal point as '.', not ','"
                  : otherSpecialSpelling(f.text)
                      ? "; NaN and the infinities are written NaN, -NaN, Infinity, -Infinity"
                      : ""));
            ok = false;
            break;
          }
          if (col.side != 2) forward.emplace_back(col.value, *x);
          if (col.side != 1 && dataBank_) backward.emplace_back(col.value, *x);
          break;
        }
        case Role::Text:
          break;
      }
    }
    if (!ok || !i || !j) continue;
    const Origin origin{Origin::kCsv | static_cast<std::uint32_t>(line)};
    auto twice = [&](const std::string& what) { fail(line, 1, what); };
    // A note on a row's value points at its cell (`side` 1 the pair (i, j), 2 (j, i)); one on
    // the entry as a whole (v = 0) at the row.
    auto atCell = [&](int side) {
      return [&, side](int v, int kind, const std::string& what) {
        const int k =
            v < 1 ? -1 : lc.csvFields[static_cast<std::size_t>((side - 1) * a_.width + v - 1)];
        const Position at{line, k < 0 ? 1 : row[static_cast<std::size_t>(k)].column};
        c_.noteOnEntry(kind, lc, origin.code, v, at, what, [&] {
          return Diagnostic{path_, false, {}, at, what};
        });
      };
    };
    reader_.noteEntry(s_, forward, atCell(1), a_, {.s = sets.first, .i = *i, .j = *j});
    reader_.lists().storePair(s_, l_, *i, *j, sets, forward, origin, twice);
    if (dataBank_ && *i != *j) {
      reader_.noteEntry(s_, backward, atCell(2), a_, {.s = sets.first, .i = *j, .j = *i});
      reader_.lists().storePair(s_, l_, *j, *i, sets, backward,
                                Origin{origin.code | Origin::kCsvBackward}, twice);
    }
  }
  if (!csv.error().empty()) fail(csv.errorLine(), csv.errorColumn(), csv.error());
}

void locateCsvNotes(const std::vector<Diagnostic*>& notes, const std::string& problemFile) {
  // A table is read once more only for a few notes and when it is small; otherwise a note keeps
  // its row's line.
  constexpr std::uint64_t kLocateUpTo = 16u << 20;
  std::map<std::string, std::multimap<std::int64_t, Diagnostic*>> wanted;
  for (Diagnostic* n : notes) {
    if (n->csvField >= 0 && n->at.known()) wanted[n->file].emplace(n->at.line, n);
  }
  for (auto& [file, lines] : wanted) {
    std::string text;
    std::string why;
    // Opened beneath the problem's directory again, as it was read: the name a note carries is
    // the one besideProblem made of the path the file gave.
    const std::string dir = problemDirectory(problemFile);
    const std::string prefix = dir.empty() ? "" : dir + (dir == "/" ? "" : "/");
    if (file.compare(0, prefix.size(), prefix) != 0) continue;
    bool outside = false;
    if (!readWholeFileBeneath(dir, file.substr(prefix.size()), "the CSV table", kLocateUpTo, text,
                              why, outside)) {
      continue;
    }
    CsvReader csv(text);
    std::vector<CsvField> row;
    while (csv.next(row)) {
      auto [first, last] = lines.equal_range(csv.recordLine());
      for (auto it = first; it != last; ++it) {
        const auto k = static_cast<std::size_t>(it->second->csvField);
        if (k < row.size()) it->second->at.column = row[k].column;
      }
    }
  }
}

}  // namespace vorax::cli
