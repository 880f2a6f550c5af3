// A model section's pair entries from a CSV table ("pairs_csv": "nrtl_pairs.csv"), in one of
// two layouts, told apart by the header row:
//
//   entries    i,j,dataset,v1,v2,alpha       one row per ordered pair, the keys of a pair entry
//   data bank  i,j,v1_ij,v1_ji,alpha          one row per unordered pair: a name with _ij is the
//                                             value of pair (i, j), with _ji that of (j, i);
//                                             a name without either is the value of both
//
// `dataset` is optional (an empty cell or no column: every data set); an empty cell gives no
// value. Errors are located as FILE:LINE:COLUMN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reading/checker.hpp"
#include "reading/csv_parser.hpp"
#include "reading/json_events.hpp"
#include "reading/lists.hpp"
#include "reading/schema.hpp"

namespace vorax::cli {

class ProblemReader;

// Reads the CSV table of one pair list of a section, its rows stored as the reader stores the
// list's entries.
class CsvTableReader {
 public:
  CsvTableReader(ProblemReader& reader, const SectionSchema& s, const ListSchema& l);
  // Reads the table the section names at `at` (`v`: its path, beside the problem file).
  void read(const Json& v, const Place& at);

 private:
  // Columns: what each holds.
  enum class Role { I, J, DataSet, Value, Text };
  struct Column {
    Role role;
    int value = 0;  // the value's number
    int side = 0;   // 0 both sides (data bank) or the entry's pair, 1 (i, j), 2 (j, i)
  };
  // The header row: what each column holds, and the column of each value; false, with the
  // fault said, when the header cannot be read.
  bool mapHeader(const std::vector<CsvField>& header);
  // The rows after the header, each a pair entry (a data-bank row two).
  void readRows(CsvReader& csv, const std::vector<CsvField>& header);
  void fail(std::int64_t line, std::int64_t column, const std::string& what);

  ProblemReader& reader_;
  Checker& c_;
  const Problem& p_;
  const SectionSchema& s_;
  const ListSchema& l_;
  const ArraySpec& a_;
  const bool oneDataSet_;
  ListCache* lc_ = nullptr;
  std::string path_;  // as messages name it
  std::vector<Column> columns_;
  bool dataBank_ = false;
};

// Notes about a CSV table's rows found once the whole problem is read give the row's line; this
// finds the column of the cell each one is about.
void locateCsvNotes(const std::vector<Diagnostic*>& notes, const std::string& problemFile);

}  // namespace vorax::cli
