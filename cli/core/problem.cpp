#include "core/problem.hpp"

namespace vorax::cli {

std::string keyOf(std::string_view section, const Source& source, int part) {
  return std::string(section) + "/" + std::string(source.list) + "/" + std::string(source.field) +
         "#" + std::to_string(part);
}

std::string sourceKey(const RoutineSpec& routine, const ArraySpec& array) {
  return keyOf(routine.section, array.source, array.source.part);
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string Diagnostic::text() const {
  std::string line = file;
  if (at.known()) line += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
  if (hasPointer) line += ": " + (pointer.empty() ? std::string("(top level)") : pointer);
  return printable(line + ": " + message);
}

}  // namespace vorax::cli
