#include "report/csv_out.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "reading/numbers.hpp"

namespace vorax::cli {
namespace {

// A field, quoted when it holds a comma, a quote or a line break.
std::string field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// A name from the problem file (a component, group or column) as a text field: one that a
// spreadsheet would take for a formula ("=...", "+...", "-...", "@...") gets a leading
// apostrophe, so opening the file never runs anything.
std::string text(const std::string& s) {
  if (!s.empty() && std::strchr("=+-@\t\r", s[0]) != nullptr) return "'" + s;
  return s;
}

std::string line(const std::vector<std::string>& fields) {
  std::string s;
  for (std::size_t k = 0; k < fields.size(); ++k) s += (k > 0 ? "," : "") + field(fields[k]);
  return s + "\r\n";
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

bool anyChange(const Table& t, std::size_t column) {
  for (const Table::Row& row : t.rows) {
    const Cell& c = row.cells[column];
    if (c.changed || c.category == Category::Kept) return true;
  }
  return false;
}

bool anyChange(const Table& t) {
  for (std::size_t k = 0; k < t.columns.size(); ++k) {
    if (anyChange(t, k)) return true;
  }
  return false;
}

// The three fields of a cell: value, value before (empty when unchanged), category.
void cellFields(std::vector<std::string>& out, const Cell& c) {
  out.push_back(formatReal(c.after));
  out.push_back(c.changed ? formatReal(c.before) : "");
  out.push_back(std::string(categoryKey(c.category)));
}

struct File {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

}  // namespace

std::vector<std::string> writeCsvTables(const std::string& dir, const Problem& problem,
                                        const std::vector<RoutineReport>& reports,
                                        std::string& error) {
  (void)problem;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot make the directory " + dir + (ec ? ": " + ec.message() : "");
    return {};
  }
  std::vector<std::string> written;
  for (const RoutineReport& r : reports) {
    const std::string routine(r.run->routine->name);
    // Files in the order their first table comes; a pair array's values and data sets share
    // one file, one row per ordered pair.
    std::vector<std::string> order;
    std::map<std::string, File> files;
    std::map<std::string, std::map<std::tuple<Index, std::size_t, std::size_t>, std::size_t>>
        pairRows;
    auto file = [&](const std::string& name, std::vector<std::string> header) -> File& {
      auto it = files.find(name);
      if (it == files.end()) {
        order.push_back(name);
        it = files.emplace(name, File{std::move(header), {}}).first;
      }
      return it->second;
    };
    // Which pair arrays changed anywhere: all their tables go into the file.
    std::map<std::string, bool> pairChanged;
    for (const Table& t : r.tables) {
      if (t.pairs) pairChanged[t.array] = pairChanged[t.array] || anyChange(t);
    }
    for (const Table& t : r.tables) {
      if (t.pairs) {
        if (!pairChanged[t.array]) continue;
        File& f = file(fileName(routine, t.array), {"dataset", "i", "j"});
        // The value's three columns, added the first time the value comes.
        const std::string first = t.value;
        std::size_t at = 0;
        while (at < f.header.size() && f.header[at] != first) ++at;
        if (at == f.header.size()) {
          f.header.insert(f.header.end(), {first, first + "_before", first + "_category"});
        }
        auto& rows = pairRows[fileName(routine, t.array)];
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
          for (std::size_t j = 0; j < t.rows[i].cells.size(); ++j) {
            const Cell& c = t.rows[i].cells[j];
            if (!c.used) continue;
            const auto key = std::make_tuple(t.dataset, i, j);
            auto row = rows.find(key);
            if (row == rows.end()) {
              row = rows.emplace(key, f.rows.size()).first;
              f.rows.push_back({t.dataset > 0 ? std::to_string(t.dataset) : "",
                                text(t.rows[i].label), text(t.columns[j])});
            }
            std::vector<std::string>& fields = f.rows[row->second];
            fields.resize(at, "");
            cellFields(fields, c);
          }
        }
      } else if (t.array.empty()) {
        // A component table: one file per quantity that changed.
        for (std::size_t k = 0; k < t.columns.size(); ++k) {
          if (!anyChange(t, k)) continue;
          File& f = file(fileName(routine, t.columns[k]),
                         {"dataset", "component", t.columns[k], t.columns[k] + "_before",
                          t.columns[k] + "_category"});
          for (const Table::Row& row : t.rows) {
            std::vector<std::string> fields = {std::to_string(t.dataset), text(row.label)};
            cellFields(fields, row.cells[k]);
            f.rows.push_back(std::move(fields));
          }
        }
      } else {
        if (!anyChange(t)) continue;
        // The second heading of the table's corner ("component \\ group"), else "column".
        const auto slash = t.corner.find("\\ ");
        const std::string column =
            slash == std::string::npos ? "column" : t.corner.substr(slash + 2);
        File& f = file(fileName(routine, t.array), {"dataset", "component", column, t.array,
                                                    t.array + "_before", t.array + "_category"});
        for (const Table::Row& row : t.rows) {
          for (std::size_t k = 0; k < t.columns.size(); ++k) {
            std::vector<std::string> fields = {t.dataset > 0 ? std::to_string(t.dataset) : "",
                                               text(row.label), text(t.columns[k])};
            cellFields(fields, row.cells[k]);
            f.rows.push_back(std::move(fields));
          }
        }
      }
    }
    for (const std::string& name : order) {
      const File& f = files[name];
      const std::filesystem::path path = std::filesystem::path(dir) / name;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << line(f.header);
      for (std::vector<std::string> row : f.rows) {
        row.resize(f.header.size(), "");
        out << line(row);
      }
      if (!out.flush()) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return written;
      }
      written.push_back(path.string());
    }
  }
  return written;
}

}  // namespace vorax::cli
