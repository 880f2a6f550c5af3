#include "report/csv.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/numbers.hpp"
#include "core/threads.hpp"
#include "reading/csv_parser.hpp"

namespace vorax::cli {
namespace {

// A field, quoted when it holds a comma, a quote or a line break, added to a line.
void addField(std::string& line, std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += s;
    return;
  }
  line += '"';
  // Up to and with each quote, then the quote again.
  for (auto quote = s.find('"'); quote != std::string_view::npos; quote = s.find('"')) {
    line.append(s.substr(0, quote + 1));
    line += '"';
    s.remove_prefix(quote + 1);
  }
  line += s;
  line += '"';
}

// A name from the problem file (a component, group or column) as a text field: one that a
// spreadsheet would take for a formula is guarded (reading/csv_parser.hpp), so that opening the
// file never runs anything and the table reads back to the same names.
std::string text(const std::string& s) { return guardedCell(s); }

// A real as a field holds it. Digits are a number to a spreadsheet too, a leading minus and all;
// NaN and the infinities are words, and "-NaN" and "-Infinity" are guarded as a text is.
void addReal(std::string& out, double x) {
  if (std::isfinite(x)) {
    appendReal(out, x);
    return;
  }
  std::string word;
  appendReal(word, x);
  out += guardedCell(word);
}

std::string real(double x) {
  std::string s;
  addReal(s, x);
  return s;
}

void line(std::ostream& out, const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) text += ',';
    addField(text, fields[k]);
  }
  text += "\r\n";
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string fileName(const std::string& routine, const std::string& array) {
  std::string s = routine + "_";
  for (char c : array) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) {
      s += c;
    } else if (s.back() != '_') {
      s += '_';
    }
  }
  while (s.back() == '_') s.pop_back();
  return s + ".csv";
}

// A cell given in the problem file or changed by the routine (what the JSON report lists too,
// but for the cells a routine leaves alone, which hold nothing).
bool written(bool used, bool changed, Category c) {
  return used && (changed || c != Category::Absent);
}
bool written(const Cell& c) { return written(c.used, c.changed, c.category); }

bool anyChange(const Table& t, std::size_t column) {
  for (const Table::Row& row : t.rows) {
    if (row.cells.changed(column) || row.cells.category(column) == Category::Kept) return true;
  }
  return false;
}

bool anyChange(const Table& t) {
  for (std::size_t k = 0; k < t.columns.size(); ++k) {
    if (anyChange(t, k)) return true;
  }
  return false;
}

// What a cell's category and earlier value say, for the column headed "notes": "alpha filled,
// before 0.3" (", given as NaN or infinity" where it was), added to `out`.
void addCellRemark(std::string& out, const std::string& key, const Cell& c) {
  out += key;
  out += ' ';
  out += categoryKey(c.category);
  if (c.changed) {
    out += ", before ";
    appendReal(out, c.before);
  }
  if (c.notANumber) out += ", given as NaN or infinity";
}

std::string cellRemark(const std::string& key, const Cell& c) {
  std::string s;
  addCellRemark(s, key, c);
  return s;
}

class Writer {
 public:
  Writer(const std::string& dir, const CsvOptions& options, std::vector<std::string>& written,
         std::string& error)
      : dir_(dir), options_(options), written_(written), error_(error) {}

  bool open(const std::string& name, std::ofstream& out) {
    const std::filesystem::path path = std::filesystem::path(dir_) / name;
    out.open(path, std::ios::binary | std::ios::trunc);
    if (!out) error_ = "cannot write " + path.string() + ": " + std::strerror(errno);
    return static_cast<bool>(out);
  }
  bool close(const std::string& name, std::ofstream& out) {
    const std::filesystem::path path = std::filesystem::path(dir_) / name;
    if (!out.flush()) {
      const int failed = failed_ != 0 ? failed_ : errno;
      error_ = "cannot write " + path.string() + ": " + std::strerror(failed);
      return false;
    }
    written_.push_back(path.string());
    return true;
  }

  // A pair array: one row per ordered pair and data set with a value given or changed (every
  // pair with --csv-every-pair), the values by their keys, as a pairs_csv table in entries.
  bool pairs(const RoutineReport& r, const std::vector<const Table*>& tables) {
    const std::string routine(r.run->routine->name);
    const Table& first = *tables.front();
    // The values by their names, the keys of the problem file's pair entries ("alpha", "v4"), in
    // the order their tables come; the data sets in order.
    std::vector<std::string> names;
    std::map<Index, std::vector<const Table*>> bySet;
    for (const Table* t : tables) {
      if (std::find(names.begin(), names.end(), t->value) == names.end()) {
        names.push_back(t->value);
      }
    }
    for (const Table* t : tables) {
      auto& slots = bySet[t->dataset];
      slots.resize(names.size(), nullptr);
      slots[static_cast<std::size_t>(std::find(names.begin(), names.end(), t->value) -
                                     names.begin())] = t;
    }
    const std::string name = fileName(routine, first.array);
    std::ofstream out;
    if (!open(name, out)) return false;
    std::vector<std::string> header = {"dataset", "i", "j"};
    header.insert(header.end(), names.begin(), names.end());
    header.push_back("notes");
    line(out, header);
    // Each data set's fields that every line of a row or a column repeats, made once.
    struct Set {
      std::string set;
      std::vector<std::string> columns;
      const std::vector<const Table*>* slots;
      std::size_t rows;
    };
    std::vector<Set> sets;
    // The rows of every data set in bands, the bands made at once and written in order.
    struct Band {
      std::size_t set;
      std::size_t from;
    };
    std::vector<Band> bands;
    for (const auto& [s, slots] : bySet) {
      const Table& t =
          **std::find_if(slots.begin(), slots.end(), [](const Table* x) { return x != nullptr; });
      Set& set =
          sets.emplace_back(Set{s > 0 ? std::to_string(s) + "," : ",", {}, &slots, t.rows.size()});
      for (const std::string& c : t.columns) {
        set.columns.emplace_back();
        addField(set.columns.back(), text(c));
      }
      const std::size_t step = bandRows(t.columns.size());
      for (std::size_t i = 0; i < t.rows.size(); i += step) bands.push_back({sets.size() - 1, i});
    }
    inOrder<std::string>(
        bands.size(),
        [&](std::size_t b, std::string& block) {
          block.clear();
          const Set& set = sets[bands[b].set];
          const std::size_t to = b + 1 < bands.size() && bands[b + 1].set == bands[b].set
                                     ? bands[b + 1].from
                                     : set.rows;
          rows(*set.slots, set.set, set.columns, names, bands[b].from, to, block);
        },
        [&](std::size_t, const std::string& block) {
          // Written on whichever thread made the band: why a write failed is kept here, as
          // errno is that thread's own.
          if (!out.write(block.data(), static_cast<std::streamsize>(block.size())) &&
              failed_ == 0) {
            failed_ = errno;
          }
        });
    return close(name, out);
  }

  // The lines of rows [from, to) of a data set's tables (`slots`, one per value, null where the
  // data set has none), added to `block`.
  void rows(const std::vector<const Table*>& slots, const std::string& set,
            const std::vector<std::string>& columns, const std::vector<std::string>& names,
            std::size_t from, std::size_t to, std::string& block) const {
    std::string remarks;
    std::vector<Cells::Iterator> row;
    std::vector<Cell> cell(slots.size());
    std::vector<bool> shown(slots.size());
    const Table& t =
        **std::find_if(slots.begin(), slots.end(), [](const Table* x) { return x != nullptr; });
    for (std::size_t i = from; i < to; ++i) {
      std::string label;
      addField(label, text(t.rows[i].label));
      // The row's cells of each value, walked along together.
      row.clear();
      for (const Table* x : slots) {
        row.push_back(x == nullptr ? Cells::Iterator() : x->rows[i].cells.begin());
      }
      for (std::size_t j = 0; j < t.columns.size(); ++j) {
        bool any = false;
        for (std::size_t k = 0; k < slots.size(); ++k) {
          if (slots[k] == nullptr) continue;
          // Most cells of a large table are not shown: their values are not looked up.
          const Cells& c = slots[k]->rows[i].cells;
          shown[k] =
              options_.everyPair ? c.used(j) : written(c.used(j), c.changed(j), c.category(j));
          if (shown[k]) cell[k] = *row[k];
          ++row[k];
          any = any || shown[k];
        }
        if (!any) continue;
        block += set;
        block += label;
        block += ',';
        block += columns[j];
        remarks.clear();
        for (std::size_t k = 0; k < slots.size(); ++k) {
          block += ',';
          if (slots[k] == nullptr || !shown[k]) continue;
          addReal(block, cell[k].after);  // digits, a sign, a point, "e", a word: no quotes
          if (!remarks.empty()) remarks += "; ";
          addCellRemark(remarks, names[k], cell[k]);
        }
        block += ',';
        addField(block, remarks);
        block += "\r\n";
      }
    }
  }

  // A component table: one file per quantity that changed, a row per component, the quantity by
  // its name, the key of the problem file's component list ("q_prime"), in the file's name too.
  bool components(const RoutineReport& r, const Table& t) {
    const std::string routine(r.run->routine->name);
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
      if (!anyChange(t, k)) continue;
      const std::string& key = t.columns[k];
      const std::string name = fileName(routine, key);
      std::ofstream out;
      if (!open(name, out)) return false;
      line(out, {"dataset", "component", key, "notes"});
      for (const Table::Row& row : t.rows) {
        const Cell& c = row.cells[k];
        if (!options_.everyPair && !written(c)) continue;
        line(out, {std::to_string(t.dataset), text(row.label), real(c.after), cellRemark(key, c)});
      }
      if (!close(name, out)) return false;
    }
    return true;
  }

  // Any other table (groups of a component, records): a row per cell given or changed.
  bool cells(const RoutineReport& r, const Table& t) {
    const std::string routine(r.run->routine->name);
    // The second heading of the table's corner ("component \\ group"), else "column".
    const auto slash = t.corner.find("\\ ");
    const std::string column = slash == std::string::npos ? "column" : t.corner.substr(slash + 2);
    const std::string name = fileName(routine, t.array);
    std::ofstream out;
    if (!open(name, out)) return false;
    line(out, {"dataset", "component", column, t.value, "notes"});
    for (const Table::Row& row : t.rows) {
      for (std::size_t k = 0; k < t.columns.size(); ++k) {
        const Cell& c = row.cells[k];
        if (!options_.everyPair && !written(c)) continue;
        line(out, {t.dataset > 0 ? std::to_string(t.dataset) : "", text(row.label),
                   text(t.columns[k]), real(c.after), cellRemark(t.value, c)});
      }
    }
    return close(name, out);
  }

 private:
  const std::string& dir_;
  const CsvOptions& options_;
  std::vector<std::string>& written_;
  std::string& error_;
  int failed_ = 0;  // errno of the first write of a table that failed
};

}  // namespace

std::vector<std::string> writeCsvTables(const std::string& dir, const Problem& problem,
                                        const std::vector<RoutineReport>& reports,
                                        std::string& error, const CsvOptions& options) {
  (void)problem;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot make the directory " + dir + (ec ? ": " + ec.message() : "");
    return {};
  }
  std::vector<std::string> written;
  Writer w(dir, options, written, error);
  for (const RoutineReport& r : reports) {
    // Files in the order their first table comes; a pair array's values and data sets share
    // one file. A pair array goes out when it changed anywhere.
    std::vector<std::string> pairArrays;
    std::map<std::string, std::vector<const Table*>> pairTables;
    std::map<std::string, bool> pairChanged;
    for (const Table& t : r.tables) {
      if (!t.pairs) continue;
      if (pairTables.find(t.array) == pairTables.end()) pairArrays.push_back(t.array);
      pairTables[t.array].push_back(&t);
      pairChanged[t.array] = pairChanged[t.array] || anyChange(t);
    }
    std::map<std::string, bool> done;
    for (const Table& t : r.tables) {
      bool ok = true;
      if (t.pairs) {
        if (done[t.array] || !pairChanged[t.array]) continue;
        done[t.array] = true;
        ok = w.pairs(r, pairTables[t.array]);
      } else if (t.array.empty()) {
        ok = w.components(r, t);
      } else if (anyChange(t)) {
        ok = w.cells(r, t);
      }
      if (!ok) return written;
    }
  }
  return written;
}

}  // namespace vorax::cli
