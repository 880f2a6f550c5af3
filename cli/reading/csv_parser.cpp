/*
 * Splits CSV text into records one call at a time and applies the apostrophe guard that keeps
 * cells from being run as formulas. The reader's offset, line number and line start carry over
 * between calls, so records come in text order. A false return means either end of text or a
 * malformed field; only the latter sets the error text, and the row may then hold the fields
 * before it.
 */
#include "reading/csv_parser.hpp"

namespace vorax::cli {

bool formulaLike(std::string_view text) {
  const std::size_t start = text.find_first_not_of('\'');
  if (start == std::string_view::npos) return false;
  const std::size_t first = text.find_first_not_of(' ', start);
  return first != std::string_view::npos &&
         std::string_view("=+-@\t\r\n").find(text[first]) != std::string_view::npos;
}

std::string guardedCell(std::string_view text) {
  return formulaLike(text) ? "'" + std::string(text) : std::string(text);
}

std::string_view unguardedCell(std::string_view cell) {
  // Tests what follows the apostrophe, so 'abc keeps its own, while ''=X loses just one and gives
  // '=X.
  if (cell.starts_with('\'') && formulaLike(cell.substr(1))) cell.remove_prefix(1);
  return cell;
}

bool CsvReader::next(std::vector<CsvField>& row) {
  row.clear();
  if (at_ >= text_.size()) return false;
  recordLine_ = line_;
  auto column = [&] { return static_cast<std::int64_t>(at_ - lineStart_) + 1; };
  auto newline = [&] {
    ++line_;
    lineStart_ = at_;
  };
  for (;;) {
    CsvField field;
    field.line = line_;
    field.column = column();
    if (at_ < text_.size() && text_[at_] == '"') {
      field.quoted = true;
      ++at_;
      for (;;) {
        // Reported where the field opens, since the missing quote could belong anywhere after it.
        if (at_ >= text_.size()) {
          error_ = "a quoted field is not closed (a double quote is missing)";
          errorLine_ = field.line;
          errorColumn_ = field.column;
          return false;
        }
        const char c = text_[at_++];
        if (c == '"') {
          if (at_ < text_.size() && text_[at_] == '"') {
            field.text += '"';
            ++at_;
            continue;
          }
          break;
        }
        field.text += c;
        // The offset is already past the line feed here, so the next byte becomes column 1.
        if (c == '\n') newline();
      }
      if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' && text_[at_] != '\r') {
        error_ =
            "text after the closing quote of a field; a quote inside a quoted field is "
            "written twice (\"\")";
        errorLine_ = line_;
        errorColumn_ = column();
        return false;
      }
    } else {
      // A carriage return without a line feed after it stays in an unquoted field as text.
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' &&
             !(text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n')) {
        if (text_[at_] == '"') {
          error_ =
              "a double quote inside a field that does not start with one; quote the whole "
              "field and write the quote twice (\"\")";
          errorLine_ = line_;
          errorColumn_ = column();
          return false;
        }
        field.text += text_[at_++];
      }
    }
    // The apostrophe that guards a formula-like text is no part of it.
    if (unguardedCell(field.text).size() < field.text.size()) field.text.erase(0, 1);
    row.push_back(std::move(field));
    // The last record needs no line break. After a final comma the loop runs once more, so "a,"
    // gives two fields, the second empty.
    if (at_ >= text_.size()) return true;
    if (text_[at_] == ',') {
      ++at_;
      continue;
    }
    if (text_[at_] == '\r') ++at_;
    ++at_;  // the line feed
    newline();
    return true;
  }
}

}  // namespace vorax::cli
