#include "report/csv.hpp"

#include <algorithm>
#include <bit>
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

// The arrays the host holds of a section's lists, each field once (the first routine's where
// several take the same field), in the order the host places them.
struct ListArrays {
  std::vector<const PlacedArray*> all;          // every array a list of the section gives
  std::vector<const PlacedArray*> fields;       // the fields of its component list
  std::vector<const PlacedArray*> groupFields;  // the fields of its group list
  const PlacedArray* atomicNumbers = nullptr;   // a component's element list: both halves
  const PlacedArray* atomCounts = nullptr;
  std::vector<const PlacedArray*> maps;  // the maps by component ("selector", "fill_divisor")
};

ListArrays listArrays(std::string_view section, const std::vector<PlacedArray>& host) {
  ListArrays out;
  std::vector<std::string> seen;
  for (const PlacedArray& p : host) {
    if (p.routine->section != section || p.array->source.empty()) continue;
    const ArraySpec& a = *p.array;
    const std::string key = keyOf(section, a.source, a.source.part);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    out.all.push_back(&p);
    if (a.layout == Layout::ElementList) {
      (a.source.part == 0 ? out.atomicNumbers : out.atomCounts) = &p;
    } else if (a.layout == Layout::Group) {
      out.groupFields.push_back(&p);
    } else if (a.source.list == "components" && a.layout != Layout::Pair &&
               a.layout != Layout::TauPair) {
      out.fields.push_back(&p);
    } else if (a.layout == Layout::ComponentOnce && a.source.field.empty()) {
      out.maps.push_back(&p);
    }
  }
  return out;
}

// The last entry of component i's element list that holds anything (0: none); the entries after
// it hold 0.
Index lastElement(const ListArrays& lists, const Dims& dims, Index s, Index i) {
  Index last = 0;
  for (Index e = 1; e <= 10 && lists.atomicNumbers != nullptr && lists.atomCounts != nullptr; ++e) {
    const CellAddress c{.s = s, .i = i, .e = e};
    if (std::bit_cast<std::uint64_t>(heldValue(*lists.atomicNumbers, dims, c)) != 0 ||
        std::bit_cast<std::uint64_t>(heldValue(*lists.atomCounts, dims, c)) != 0) {
      last = e;
    }
  }
  return last;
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

  // A pair array as the host holds it after set-up: one row per ordered pair and data set with a
  // value given or changed (every pair with --csv-every-pair), every value of the pair vector by
  // its key ("v1", "alpha", ...), as a pairs_csv table in entries. Returns the file's name, or
  // "" with `error_` set.
  std::string pairs(const Problem& problem, const PlacedArray& placed,
                    const std::vector<const Table*>& tables) {
    const ArraySpec& a = *placed.array;
    const Dims dims = problem.dims();
    const std::string name = fileName(std::string(placed.routine->name), std::string(a.title));
    std::ofstream out;
    if (!open(name, out)) return {};
    const bool tau = a.layout == Layout::TauPair;  // one data set: no dataset column
    std::vector<std::string> header = {"i", "j"};
    if (!tau) header.insert(header.begin(), "dataset");
    for (int v = 1; v <= a.width; ++v) header.push_back(valueName(a, v));
    header.push_back("notes");
    line(out, header);
    const auto given = problem.values.find(sourceKey(*placed.routine, a));
    const GivenValues* values = given == problem.values.end() ? nullptr : &given->second;
    const Index sets = a.layout == Layout::TauPair ? 1 : dims.nset;
    const auto n = static_cast<std::size_t>(dims.n);
    // The report's table of each value and data set, where it has one (the values the routine
    // works on), for the notes.
    std::vector<std::pair<int, const Table*>> shown;
    std::vector<std::string> ids;
    for (const Component& c : problem.components) {
      ids.emplace_back();
      addField(ids.back(), text(c.id));
    }
    for (Index s = 1; s <= sets; ++s) {
      shown.clear();
      for (const Table* t : tables) {
        if (t->dataset != (tau ? 0 : s) || t->rows.size() != n) continue;
        for (int v = 1; v <= a.width; ++v) {
          if (valueName(a, v) == t->value) shown.emplace_back(v, t);
        }
      }
      const std::string set = tau ? "" : std::to_string(s) + ",";
      // The rows of components i in bands, made at once and written in order.
      const std::size_t step = bandRows(n);
      inOrder<std::string>(
          (n + step - 1) / step,
          [&](std::size_t band, std::string& block) {
            block.clear();
            std::string remarks;
            for (std::size_t i = band * step; i < std::min(n, (band + 1) * step); ++i) {
              for (std::size_t j = 0; j < n; ++j) {
                const Index first = elementOf(
                    a, dims,
                    {.s = s, .i = static_cast<Index>(i + 1), .j = static_cast<Index>(j + 1)});
                bool listed = options_.everyPair && (i != j || a.diagonal);
                for (int v = 0; v < a.width && !listed && values != nullptr; ++v) {
                  listed = values->has(first + v);
                }
                remarks.clear();
                for (const auto& [v, t] : shown) {
                  const Cells& c = t->rows[i].cells;
                  if (!written(c.used(j), c.changed(j), c.category(j))) continue;
                  listed = true;
                  if (!remarks.empty()) remarks += "; ";
                  addCellRemark(remarks, t->value, c[j]);
                }
                if (!listed) continue;
                block += set;
                block += ids[i];
                block += ',';
                block += ids[j];
                for (int v = 0; v < a.width; ++v) {
                  block += ',';
                  addReal(block, placed.block.real(first + v));
                }
                block += ',';
                addField(block, remarks);
                block += "\r\n";
              }
            }
          },
          [&](std::size_t, const std::string& block) {
            // Written on whichever thread made the band: why a write failed is kept here, as
            // errno is that thread's own.
            if (!out.write(block.data(), static_cast<std::streamsize>(block.size())) &&
                failed_ == 0) {
              failed_ = errno;
            }
          });
    }
    return close(name, out) ? name : std::string();
  }

  // A section's component list as the host holds it after set-up: one row per component and
  // data set with every field the list takes, by its key (a record's values as field[1],
  // field[2], ...; the group counts as groups[NAME] for every group; the element list as
  // atomic_number[1], number_of_atoms[1], ... up to the last entry any component holds), and
  // the section's maps by component (shared by the data sets) by theirs. Its group list
  // likewise, a row per group. Returns false with `error_` set.
  bool lists(const Problem& problem, const ListArrays& lists) {
    const Dims dims = problem.dims();
    struct Column {
      const PlacedArray* array;
      CellAddress at;  // s and i of the row added
    };
    const auto write = [&](const std::string& name, const std::string& label, Index count,
                           const std::vector<std::string>& names,
                           const std::vector<Column>& columns, const auto& id) {
      std::ofstream out;
      if (!open(name, out)) return false;
      std::vector<std::string> header = {"dataset", label};
      header.insert(header.end(), names.begin(), names.end());
      line(out, header);
      std::string row;
      for (Index s = 1; s <= dims.nset; ++s) {
        for (Index i = 1; i <= count; ++i) {
          row = std::to_string(s) + ",";
          addField(row, text(id(i)));
          for (const Column& c : columns) {
            CellAddress at = c.at;
            at.s = s;
            (label == "group" ? at.k : at.i) = i;
            row += ',';
            addReal(row, heldValue(*c.array, dims, at));
          }
          row += "\r\n";
          if (!out.write(row.data(), static_cast<std::streamsize>(row.size())) && failed_ == 0) {
            failed_ = errno;
          }
        }
      }
      return close(name, out);
    };
    if (!lists.fields.empty() || !lists.maps.empty() || lists.atomicNumbers != nullptr) {
      std::vector<std::string> names;
      std::vector<Column> columns;
      for (const PlacedArray* p : lists.fields) {
        const ArraySpec& a = *p->array;
        const std::string key(a.source.field);
        if (a.layout == Layout::Record) {
          for (Index v = 1; v <= a.width; ++v) {
            names.push_back(key + "[" + std::to_string(v) + "]");
            columns.push_back({p, CellAddress{.v = v}});
          }
        } else if (a.layout == Layout::ComponentGroup) {
          for (Index k = 1; k <= dims.groups; ++k) {
            names.push_back(key + "[" + problem.groups[static_cast<std::size_t>(k - 1)] + "]");
            columns.push_back({p, CellAddress{.k = k}});
          }
        } else {
          names.push_back(key);
          columns.push_back({p, CellAddress{}});
        }
      }
      for (const PlacedArray* p : lists.maps) {
        names.emplace_back(p->array->source.list);
        columns.push_back({p, CellAddress{}});
      }
      Index last = 0;
      for (Index s = 1; s <= dims.nset; ++s) {
        for (Index i = 1; i <= dims.n; ++i) last = std::max(last, lastElement(lists, dims, s, i));
      }
      for (Index e = 1; e <= last; ++e) {
        names.push_back("atomic_number[" + std::to_string(e) + "]");
        columns.push_back({lists.atomicNumbers, CellAddress{.e = e}});
        names.push_back("number_of_atoms[" + std::to_string(e) + "]");
        columns.push_back({lists.atomCounts, CellAddress{.e = e}});
      }
      const PlacedArray& first = !lists.fields.empty() ? *lists.fields.front()
                                 : !lists.maps.empty() ? *lists.maps.front()
                                                       : *lists.atomicNumbers;
      if (!write(fileName(std::string(first.routine->name), "components"), "component", dims.n,
                 names, columns, [&](Index i) -> const std::string& {
                   return problem.components[static_cast<std::size_t>(i - 1)].id;
                 })) {
        return false;
      }
    }
    if (!lists.groupFields.empty()) {
      std::vector<std::string> names;
      std::vector<Column> columns;
      for (const PlacedArray* p : lists.groupFields) {
        names.emplace_back(p->array->source.field);
        columns.push_back({p, CellAddress{}});
      }
      if (!write(fileName(std::string(lists.groupFields.front()->routine->name), "groups"), "group",
                 dims.groups, names, columns, [&](Index k) -> const std::string& {
                   return problem.groups[static_cast<std::size_t>(k - 1)];
                 })) {
        return false;
      }
    }
    return true;
  }

  // A result pair array (coefficient orders, a working copy): one row per ordered pair and data
  // set with a value changed (every pair with --csv-every-pair), the values the report shows.
  bool results(const RoutineReport& r, const std::vector<const Table*>& tables) {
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

// A text as a JSON string.
void addJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char* const hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 0x0f];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A real as a problem file reads it back to the same bits: "-0.0" for negative zero (a bare "-0"
// is the integer 0), the words for NaN and the infinities.
void addJsonReal(std::string& out, double x) {
  std::string digits;
  appendReal(digits, x);
  if (!std::isfinite(x)) {
    addJsonString(out, digits);
    return;
  }
  if (digits.find_first_of(".eE") == std::string::npos) digits += ".0";
  out += digits;
}

// Each section the problem gives once, in the order its first routine runs.
std::vector<std::string_view> runSections(const Problem& problem) {
  std::vector<std::string_view> sections;
  for (const RoutineSpec* r : problem.routines) {
    if (std::find(sections.begin(), sections.end(), r->section) == sections.end() &&
        std::find(problem.sections.begin(), problem.sections.end(), r->section) !=
            problem.sections.end()) {
      sections.push_back(r->section);
    }
  }
  return sections;
}

// The problem file beside the tables: the components, data sets and host settings of the run,
// each section's pair lists read from its tables and its component values inline, as the host
// holds them after set-up.
std::string problemFile(const Problem& problem, const std::vector<PlacedArray>& host,
                        const std::map<const ArraySpec*, std::string>& tables) {
  const Dims dims = problem.dims();
  std::string out = "{\n  \"title\": ";
  addJsonString(out, problem.title);
  out +=
      ",\n  \"notes\": \"The parameter set as the host held it after set-up, written by vorax run "
      "--csv beside its tables";
  out += "\",\n  \"components\": [";
  for (std::size_t k = 0; k < problem.components.size(); ++k) {
    out += k == 0 ? "\n    {\"id\": " : ",\n    {\"id\": ";
    addJsonString(out, problem.components[k].id);
    out += ", \"formula\": ";
    addJsonString(out, problem.components[k].formula);
    out += '}';
  }
  out += "\n  ],\n  \"datasets\": " + std::to_string(dims.nset);
  const HostControls& h = problem.host;
  out += ",\n  \"host\": {\"missing_value_marker\": ";
  addJsonReal(out, h.marker);
  out += ", \"symmetry_tolerance\": ";
  addJsonReal(out, h.tolerance);
  out += ", \"diagnostic_level\": " + std::to_string(h.diagnosticLevel) +
         ", \"host_setting\": " + std::to_string(h.hostSetting) +
         ", \"suppression_switch\": " + std::to_string(h.suppressionSwitch) +
         ", \"message_control_20\": " + std::to_string(h.messageControl20) +
         ", \"quote_character\": ";
  addJsonString(out, std::string(1, h.quote));
  out += ", \"trace_unit\": " + std::to_string(h.traceUnit) + ", \"gate_answers\": {\"answers\": [";
  for (std::size_t k = 0; k < h.gateAnswers.size(); ++k) {
    out += (k == 0 ? "" : ", ") + std::to_string(h.gateAnswers[k]);
  }
  out += "], \"thereafter\": " + std::to_string(h.gateThereafter) + "}}";
  out += ",\n  \"routines\": [";
  for (std::size_t k = 0; k < problem.routines.size(); ++k) {
    out += k == 0 ? "" : ", ";
    addJsonString(out, problem.routines[k]->name);
  }
  out += ']';
  for (std::string_view section : runSections(problem)) {
    std::string body;
    const auto member = [&body](std::string_view key) {
      body += body.empty() ? "\n    " : ",\n    ";
      addJsonString(body, key);
      body += ": ";
    };
    // The component and group values, one array per field.
    const ListArrays lists = listArrays(section, host);
    const std::vector<const PlacedArray*>& fields = lists.fields;
    const std::vector<const PlacedArray*>& groupFields = lists.groupFields;
    const PlacedArray* atomicNumbers = lists.atomicNumbers;
    const PlacedArray* atomCounts = lists.atomCounts;
    for (const PlacedArray* given : lists.all) {
      const PlacedArray& p = *given;
      const ArraySpec& a = *p.array;
      if (const auto t = tables.find(&a); t != tables.end()) {
        member(std::string(a.source.list) + "_csv");
        addJsonString(body, t->second);
      } else if (a.layout == Layout::ComponentOnce && a.source.field.empty()) {
        member(a.source.list);
        body += '{';
        for (std::size_t i = 0; i < problem.components.size(); ++i) {
          body += i == 0 ? "" : ", ";
          addJsonString(body, problem.components[i].id);
          body += ": ";
          addJsonReal(body, p.block.real(static_cast<Index>(i + 1)));
        }
        body += '}';
      }
    }
    const auto entries = [&](std::string_view key, Index count, const auto& name,
                             const auto& values) {
      member(key);
      body += '[';
      bool first = true;
      for (Index s = 1; s <= dims.nset; ++s) {
        for (Index i = 1; i <= count; ++i) {
          body += first ? "\n      {" : ",\n      {";
          first = false;
          name(i);
          if (dims.nset > 1) body += ", \"dataset\": " + std::to_string(s);
          values(s, i);
          body += '}';
        }
      }
      body += "\n    ]";
    };
    const auto at = [&](const PlacedArray& p, const CellAddress& c) {
      return heldValue(p, dims, c);
    };
    if (!groupFields.empty()) {
      entries(
          "groups", dims.groups,
          [&](Index k) {
            body += "\"name\": ";
            addJsonString(body, problem.groups[static_cast<std::size_t>(k - 1)]);
          },
          [&](Index s, Index k) {
            for (const PlacedArray* p : groupFields) {
              body += ", ";
              addJsonString(body, p->array->source.field);
              body += ": ";
              addJsonReal(body, at(*p, CellAddress{.s = s, .k = k}));
            }
          });
    }
    if (!fields.empty() || atomicNumbers != nullptr) {
      entries(
          "components", dims.n,
          [&](Index i) {
            body += "\"component\": ";
            addJsonString(body, problem.components[static_cast<std::size_t>(i - 1)].id);
          },
          [&](Index s, Index i) {
            for (const PlacedArray* p : fields) {
              const ArraySpec& a = *p->array;
              body += ", ";
              addJsonString(body, a.source.field);
              body += ": ";
              if (a.layout == Layout::Record) {
                body += '[';
                for (Index v = 1; v <= a.width; ++v) {
                  body += v == 1 ? "" : ", ";
                  addJsonReal(body, at(*p, CellAddress{.s = s, .i = i, .v = v}));
                }
                body += ']';
              } else if (a.layout == Layout::ComponentGroup) {
                // Every group the component has a count of; those left out count 0.
                body += '{';
                bool any = false;
                for (Index k = 1; k <= dims.groups; ++k) {
                  const double x = at(*p, CellAddress{.s = s, .i = i, .k = k});
                  if (std::bit_cast<std::uint64_t>(x) == 0) continue;
                  body += any ? ", " : "";
                  any = true;
                  addJsonString(body, problem.groups[static_cast<std::size_t>(k - 1)]);
                  body += ": ";
                  addJsonReal(body, x);
                }
                body += '}';
              } else {
                addJsonReal(body, at(*p, CellAddress{.s = s, .i = i}));
              }
            }
            if (atomicNumbers != nullptr && atomCounts != nullptr) {
              const Index last = lastElement(lists, dims, s, i);
              body += ", \"elements\": [";
              for (Index e = 1; e <= last; ++e) {
                const CellAddress c{.s = s, .i = i, .e = e};
                body += e == 1 ? "[" : ", [";
                addJsonReal(body, at(*atomicNumbers, c));
                body += ", ";
                addJsonReal(body, at(*atomCounts, c));
                body += ']';
              }
              body += ']';
            }
          });
    }
    if (section == "gmshxl" && !problem.alternativeFactorSwitch.empty()) {
      member("alternative_factor_switch");
      body += '[';
      for (std::size_t k = 0; k < problem.alternativeFactorSwitch.size(); ++k) {
        body += (k == 0 ? "" : ", ") + std::to_string(problem.alternativeFactorSwitch[k]);
      }
      body += ']';
    }
    out += ",\n  ";
    addJsonString(out, section);
    out += ": {" + body + (body.empty() ? "}" : "\n  }");
  }
  out += "\n}\n";
  return out;
}

}  // namespace

double heldValue(const PlacedArray& array, const Dims& dims, const CellAddress& at) {
  return array.block.real(elementOf(*array.array, dims, at));
}

std::vector<HeldValue> heldValues(const std::vector<PlacedArray>& host) {
  std::vector<HeldValue> out;
  for (const PlacedArray& p : host) {
    const ArraySpec& a = *p.array;
    const bool pairs = a.layout == Layout::Pair || a.layout == Layout::TauPair;
    for (int v = 1; v <= (pairs ? a.width : 1); ++v) out.push_back({&p, v, valueName(a, v)});
  }
  return out;
}

std::vector<std::string> writeCsvTables(const std::string& dir, const Problem& problem,
                                        const std::vector<RoutineReport>& reports,
                                        std::string& error, const CsvOptions& options) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot make the directory " + dir + (ec ? ": " + ec.message() : "");
    return {};
  }
  std::vector<std::string> written;
  Writer w(dir, options, written, error);
  // The pair arrays a problem file gives, as the host holds them: one table each.
  std::map<const ArraySpec*, std::string> inputTables;
  if (options.host != nullptr) {
    for (const PlacedArray& p : *options.host) {
      const ArraySpec& a = *p.array;
      if (a.source.empty() || a.role == Role::Result ||
          (a.layout != Layout::Pair && a.layout != Layout::TauPair)) {
        continue;
      }
      std::vector<const Table*> tables;
      for (const RoutineReport& r : reports) {
        if (r.run->routine != p.routine) continue;
        for (const Table& t : r.tables) {
          if (t.pairs && t.array == a.title) tables.push_back(&t);
        }
        break;
      }
      const std::string name = w.pairs(problem, p, tables);
      if (name.empty()) return written;
      inputTables[&a] = name;
    }
    // The component and group lists, as the host holds them.
    for (std::string_view section : runSections(problem)) {
      if (!w.lists(problem, listArrays(section, *options.host))) return written;
    }
  }
  // The input arrays' titles, written above.
  std::map<std::string, bool> inputs;
  for (const auto& [a, name] : inputTables) inputs[std::string(a->title)] = true;
  for (const RoutineReport& r : reports) {
    // A result pair array's values and data sets share one file; it goes out when it changed.
    std::map<std::string, std::vector<const Table*>> pairTables;
    std::map<std::string, bool> pairChanged;
    for (const Table& t : r.tables) {
      if (!t.pairs) continue;
      pairTables[t.array].push_back(&t);
      pairChanged[t.array] = pairChanged[t.array] || anyChange(t);
    }
    std::map<std::string, bool> done;
    for (const Table& t : r.tables) {
      bool ok = true;
      if (t.pairs) {
        if (inputs.count(t.array) != 0 || done[t.array] || !pairChanged[t.array]) continue;
        done[t.array] = true;
        ok = w.results(r, pairTables[t.array]);
      } else if (t.array.empty()) {
        ok = w.components(r, t);
      } else if (anyChange(t)) {
        ok = w.cells(r, t);
      }
      if (!ok) return written;
    }
  }
  if (options.host != nullptr) {
    const std::string text = problemFile(problem, *options.host, inputTables);
    std::ofstream out;
    if (!w.open(kProblemFileName, out)) return written;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!w.close(kProblemFileName, out)) return written;
  }
  return written;
}

}  // namespace vorax::cli
