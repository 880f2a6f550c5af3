// Text for a terminal: what a problem file or a command line names is shown, never acted on.
#include "core/problem.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorax::cli {
namespace {

// Malformed sequences come out byte by byte, because printable steps one byte whenever decodeUtf8
// returns 0: e2 80 cut short gives two escapes. Literals are split after some hex escapes, since
// "\x9b2J" would take the 2 as a further hex digit.
TEST(Printable, ControlsOfEveryKindAndBytesOutsideUtf8AreShownEscaped) {
  struct Row {
    const char* what;
    // A std::string, so that the NUL row can pass its length of 4; built from a bare literal it
    // would end at the NUL.
    std::string text;
    std::string shown;
  } const rows[] = {
      {"plain text and accented letters", "WATER, \xc3\x89THANOL", "WATER, \xc3\x89THANOL"},
      {"line breaks and tabs", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"ESC setting the window title, BEL", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"C1 control sequence introducer U+009B",
       "\xc2\x9b"
       "2J",
       "\\u009b2J"},
      {"right-to-left override U+202E",
       "ab\xe2\x80\xae"
       "cd",
       "ab\\u202ecd"},
      {"isolates U+2066 to U+2069", "\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
      {"left-to-right mark U+200E", "\xe2\x80\x8e", "\\u200e"},
      {"a byte that begins no character", "last read: \xff", "last read: \\xff"},
      {"a sequence cut short", "\xe2\x80", "\\xe2\\x80"},
      {"an overlong form of '/'", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"a character beyond the BMP", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"the no-break space U+00A0 is shown",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and `what` tells which row failed.
  for (const Row& r : rows) EXPECT_EQ(printable(r.text), r.shown) << r.what;
}

}  // namespace
}  // namespace vorax::cli
