#include "core/problem.hpp"

#include <cstdint>

namespace vorax::cli {

std::string keyOf(std::string_view section, const Source& source, int part) {
  return std::string(section) + "/" + std::string(source.list) + "/" + std::string(source.field) +
         "#" + std::to_string(part);
}

std::string sourceKey(const RoutineSpec& routine, const ArraySpec& array) {
  return keyOf(routine.section, array.source, array.source.part);
}

namespace {

// Code points that would change what a terminal shows rather than be shown: the C1 controls
// (U+0080 to U+009F; U+009B starts a control sequence as ESC [ does) and the bidirectional
// controls, which reorder the text around them (U+202E turns what follows around).
bool invisibleControl(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The code point of the well-formed UTF-8 sequence at text[k] and its length; 0 for a byte that
// begins none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t decodeUtf8(std::string_view text, std::size_t k, std::uint32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[k + i]); };
  const unsigned char b0 = byte(0);
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    length = 2, c = b0 & 0x1f, least = 0x80;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    length = 3, c = b0 & 0x0f, least = 0x800;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    length = 4, c = b0 & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (k + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3f);
  }
  if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  return length;
}

void appendHex(std::string& out, std::uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int d = digits - 1; d >= 0; --d) out += kHex[(value >> (4 * d)) & 15];
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 || c == 0x7f) {
        out += "\\x";
        appendHex(out, c, 2);
      } else {
        out += static_cast<char>(c);
      }
      ++k;
      continue;
    }
    std::uint32_t point = 0;
    const std::size_t length = decodeUtf8(text, k, point);
    if (length == 0) {
      out += "\\x";  // a byte that is no part of UTF-8 text
      appendHex(out, c, 2);
      ++k;
    } else if (invisibleControl(point)) {
      out += "\\u";
      appendHex(out, point, 4);
      k += length;
    } else {
      out.append(text.substr(k, length));
      k += length;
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
