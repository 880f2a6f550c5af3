// A reader of comma-separated tables as RFC 4180 defines them: fields separated by commas,
// records by CRLF or LF, a field in double quotes may hold commas, line breaks and doubled
// quotes. Each field keeps the line and column where it starts, so that a message can point at
// it. Kept small and our own: the one library packaged for this (libcsv) gives no positions.
//
// Also the one rule by which a table's cells are kept from being run as formulas: a spreadsheet
// evaluates a cell that begins, after any spaces it trims, with = + - or @ (and may so take one
// that begins with a tab, a carriage return or a line feed). vorax writes such a text behind
// one apostrophe, which a spreadsheet takes as "text follows" and does not show, and its reader
// removes that apostrophe again. A text that begins with apostrophes before such a start gets one
// more, so that every text reads back as it was: "-1BUTENE" is written '-1BUTENE, "'=X" ''=X.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorax::cli {

struct CsvField {
  std::string text;
  bool quoted = false;
  std::int64_t line = 0;
  std::int64_t column = 0;  // in bytes, from 1
};

// Whether `text`, past any leading apostrophes and then spaces, begins as a formula does.
bool formulaLike(std::string_view text);
// `text` as a cell of a table vorax writes holds it: behind one more apostrophe when it is
// formulaLike.
std::string guardedCell(std::string_view text);
// What a cell holds once read: without its leading apostrophe when what follows is formulaLike,
// as written by guardedCell; any other cell as it is.
std::string_view unguardedCell(std::string_view cell);

class CsvReader {
 public:
  // A leading UTF-8 byte-order mark, which spreadsheets write for "CSV UTF-8", is skipped; the
  // first field's column is 1 all the same.
  explicit CsvReader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = lineStart_ = 3;
  }
  // The next record into `row`, each field's text as unguardedCell() gives it; false at the end
  // of the text, or on a malformed field (then error() says what is wrong and where).
  bool next(std::vector<CsvField>& row);
  const std::string& error() const { return error_; }
  std::int64_t errorLine() const { return errorLine_; }
  std::int64_t errorColumn() const { return errorColumn_; }
  // The line the last record read started on.
  std::int64_t recordLine() const { return recordLine_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::int64_t line_ = 1;
  std::size_t lineStart_ = 0;
  std::int64_t recordLine_ = 0;
  std::string error_;
  std::int64_t errorLine_ = 0;
  std::int64_t errorColumn_ = 0;
};

}  // namespace vorax::cli
