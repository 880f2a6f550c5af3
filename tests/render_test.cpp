// Number fields Iw, Fw.d and Gw.d: layout, rounding, overflow and the values the fields treat
// specially. Expected fields are written between brackets so that blanks at either end show.
#include "diag/render.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/fixed_field.hpp"

namespace {

using vorax::diag::renderFixed;
using vorax::diag::renderGeneral;
using vorax::diag::renderInteger;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Guard bytes on both sides of the field catch a write past either end.
constexpr char kGuard = '#';

std::string bracketed(const std::string& field) { return "[" + field + "]"; }

std::string repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Runs `render` on a field of `width` characters and returns it bracketed; a guard byte that
// was overwritten turns into a visible '!' next to the bracket.
template <class Render>
std::string field(int width, Render render) {
  std::string buffer = repeated(kGuard, width + 2);
  render(buffer.data() + 1);
  const std::string inside = buffer.substr(1, static_cast<std::size_t>(width));
  return std::string(buffer.front() == kGuard ? "" : "!") + bracketed(inside) +
         (buffer.back() == kGuard ? "" : "!");
}

std::string integerField(int width, std::int64_t value) {
  return field(width, [&](char* out) { renderInteger(out, width, value); });
}
std::string fixedField(int width, int decimals, double value) {
  return field(width, [&](char* out) { renderFixed(out, width, decimals, value); });
}
std::string generalField(int width, int digits, double value) {
  return field(width, [&](char* out) { renderGeneral(out, width, digits, value); });
}

struct IntegerRow {
  int width;
  std::int64_t value;
  std::string expected;
};

void expectIntegerRows(const std::vector<IntegerRow>& rows) {
  for (const IntegerRow& row : rows) {
    EXPECT_EQ(integerField(row.width, row.value), row.expected)
        << "I" << row.width << " of " << row.value;
  }
}

// One row for Fw.d or Gw.d: `precision` is d, decimals for F and significant digits for G.
struct RealRow {
  int width;
  int precision;
  double value;
  std::string expected;
};

void expectFixedRows(const std::vector<RealRow>& rows) {
  for (const RealRow& row : rows) {
    EXPECT_EQ(fixedField(row.width, row.precision, row.value), row.expected)
        << "F" << row.width << "." << row.precision << " of " << std::hexfloat << row.value;
  }
}

void expectGeneralRows(const std::vector<RealRow>& rows) {
  for (const RealRow& row : rows) {
    EXPECT_EQ(generalField(row.width, row.precision, row.value), row.expected)
        << "G" << row.width << "." << row.precision << " of " << std::hexfloat << row.value;
  }
}

// ---- Iw ------------------------------------------------------------------------------------

TEST(RenderInteger, RightAlignedWithMinusOnly) {
  expectIntegerRows({
      {1, 0, "[0]"},
      {3, 0, "[  0]"},
      {3, 42, "[ 42]"},
      {2, -9, "[-9]"},
      {3, -99, "[-99]"},
      {80, -1, bracketed(repeated(' ', 78) + "-1")},
  });
}

TEST(RenderInteger, Overflow) {
  expectIntegerRows({
      {1, 9, "[9]"},
      {1, 10, "[*]"},
      {1, -1, "[*]"},
      {2, 99, "[99]"},
      {2, 100, "[**]"},
      {2, -10, "[**]"},
      {3, 999, "[999]"},
      {3, 1000, "[***]"},
      {3, -100, "[***]"},
  });
}

TEST(RenderInteger, Int64Extremes) {
  expectIntegerRows({
      {20, kInt64Min, "[-9223372036854775808]"},
      {19, kInt64Min, bracketed(repeated('*', 19))},
      {19, kInt64Max, "[9223372036854775807]"},
      {18, kInt64Max, bracketed(repeated('*', 18))},
  });
}

// ---- Fw.d ----------------------------------------------------------------------------------

TEST(RenderFixed, Layout) {
  expectFixedRows({
      {8, 4, 1.0, "[  1.0000]"},
      {8, 4, -2.5, "[ -2.5000]"},
      {8, 4, 123.456, "[123.4560]"},
      {8, 4, -99.0, "[-99.0000]"},
      {3, 0, 2.0, "[ 2.]"},
      {3, 0, 0.25, "[ 0.]"},
  });
}

TEST(RenderFixed, LeadingZeroOnlyWhenItFits) {
  expectFixedRows({
      {5, 3, 0.5, "[0.500]"},
      {4, 3, 0.5, "[.500]"},
      {6, 3, -0.5, "[-0.500]"},
      {5, 3, -0.5, "[-.500]"},
      {4, 3, -0.5, "[****]"},
      {3, 2, 0.004, "[.00]"},
      // The rounded magnitude decides: 0.999 becomes 1.00 and needs no zero.
      {4, 2, 0.999, "[1.00]"},
      // With no decimals the point alone is what remains once the zero is left out.
      {1, 0, 0.25, "[.]"},
  });
}

TEST(RenderFixed, RoundToEven) {
  expectFixedRows({
      {4, 2, 0.125, "[0.12]"},
      {4, 2, 0.375, "[0.38]"},
      {3, 0, 0.5, "[ 0.]"},
      {3, 0, 1.5, "[ 2.]"},
      {3, 0, 2.5, "[ 2.]"},
      {3, 0, 3.5, "[ 4.]"},
      {8, 4, 0.03125, "[  0.0312]"},
      {8, 4, 0.09375, "[  0.0938]"},
      {12, 9, 0.0009765625, "[ 0.000976562]"},
      // One unit in the last place above a tie is no longer a tie.
      {4, 2, std::nextafter(0.125, 1.0), "[0.13]"},
  });
}

// Exact ties where |value| * 10^d needs 63 bits or more, which the field rounds from the value's
// exact decimal digits. A tie at d decimals is an odd multiple of 2^-(d + 1), whose last two
// digits are 25 or 75: the digit kept is 2 (even, kept) or 7 (odd, raised to 8). For example
// 100 + 2^-18 is exactly 100.000003814697265625 and 100 + 3 * 2^-18 exactly
// 100.000011444091796875; 2^30 + 2^-11 is 1073741824.00048828125, 2^44 + 2^-7 is
// 17592186044416.0078125. Negatives round alike: the sign does not take part.
TEST(RenderFixed, RoundToEvenFromTheExactDigits) {
  expectFixedRows({
      {22, 17, 100 + 0x1p-18, "[ 100.00000381469726562]"},
      {22, 17, -(100 + 0x1p-18), "[-100.00000381469726562]"},
      {22, 17, 100 + 3 * 0x1p-18, "[ 100.00001144409179688]"},
      {22, 17, -(100 + 3 * 0x1p-18), "[-100.00001144409179688]"},
      {23, 17, 1000 + 0x1p-18, "[ 1000.00000381469726562]"},
      {23, 17, -(1000 + 0x1p-18), "[-1000.00000381469726562]"},
      {22, 10, 0x1p30 + 0x1p-11, "[ 1073741824.0004882812]"},
      {22, 10, -(0x1p30 + 0x1p-11), "[-1073741824.0004882812]"},
      {22, 10, 0x1p30 + 3 * 0x1p-11, "[ 1073741824.0014648438]"},
      {22, 10, -(0x1p30 + 3 * 0x1p-11), "[-1073741824.0014648438]"},
      {22, 6, 0x1p44 + 0x1p-7, "[ 17592186044416.007812]"},
      {22, 6, -(0x1p44 + 0x1p-7), "[-17592186044416.007812]"},
      {22, 6, 0x1p44 + 3 * 0x1p-7, "[ 17592186044416.023438]"},
      {22, 6, -(0x1p44 + 3 * 0x1p-7), "[-17592186044416.023438]"},
  });
}

// Decimal ties such as 2.675 are not doubles: the double nearest to them lies above or below,
// and that decides.
TEST(RenderFixed, RoundsTheExactBinaryValue) {
  expectFixedRows({
      {4, 2, 0.135, "[0.14]"},  // 0.13500000000000000888...
      {4, 2, 0.145, "[0.14]"},  // 0.14499999999999999000...
      {4, 2, 2.675, "[2.67]"},  // 2.67499999999999982236...
      {4, 2, 1.005, "[1.00]"},  // 1.00499999999999989341...
      {20, 17, 0.1, "[ 0.10000000000000001]"},
      {20, 17, 1.0 / 3.0, "[ 0.33333333333333331]"},
      {26, 1, 1e22, "[ 10000000000000000000000.0]"},
      {24, 0, 0x1p70, "[ 1180591620717411303424.]"},
      {80, 17, 0x1p200,
       "[ 1606938044258990275541962092341162602522202993782792835301376.00000000000000000]"},
  });
}

TEST(RenderFixed, Carrying) {
  expectFixedRows({
      {4, 1, 9.96875, "[10.0]"},
      {3, 1, 9.96875, "[***]"},
      {4, 1, 0.96875, "[ 1.0]"},
      {4, 0, 99.5, "[100.]"},
      {3, 0, 99.5, "[***]"},
      {8, 4, 1.0 - 0x1p-20, "[  1.0000]"},
      {10, 4, -(1000.0 - 0x1p-20), "[-1000.0000]"},
      {9, 4, -(1000.0 - 0x1p-20), "[*********]"},
  });
}

// A minus sign stays whenever the sign bit is set, also when no nonzero digit is left.
TEST(RenderFixed, RoundingResultZero) {
  expectFixedRows({
      {8, 4, 0.0, "[  0.0000]"},
      {8, 4, -0.0, "[ -0.0000]"},
      {8, 4, 0x1p-15, "[  0.0000]"},
      {8, 4, -0x1p-15, "[ -0.0000]"},
      {8, 4, -0x1p-14, "[ -0.0001]"},
      {8, 4, -0.00001, "[ -0.0000]"},
      {8, 4, kTiny, "[  0.0000]"},
      {8, 4, -kTiny, "[ -0.0000]"},
      {3, 0, -0.5, "[-0.]"},
      {80, 17, -kTiny, bracketed(repeated(' ', 60) + "-0.00000000000000000")},
  });
}

TEST(RenderFixed, Overflow) {
  expectFixedRows({
      {8, 4, 999.9999, "[999.9999]"},
      {8, 4, 1000.0, "[********]"},
      {8, 4, -100.0, "[********]"},
      {8, 4, 1e300, "[********]"},
      {80, 17, kMax, bracketed(repeated('*', 80))},
      {80, 17, -kMax, bracketed(repeated('*', 80))},
  });
}

// Many values of the kinds fixed fields meet, each against the exact conversion's digits: random
// bit patterns (every magnitude), values spread over ten orders of magnitude, exact ties at the
// field's last decimal (odd multiples of 2^-(d+1)) and their neighbours, and the values next to
// each power of ten where rounding carries into a new digit. Widths and decimals cover the
// narrow fields of the trace and the records and the wider ones beyond them.
TEST(RenderFixed, AgreesWithAnExactConversionOnManyValues) {
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<int> pickWidth(1, 12);
  std::uniform_int_distribution<int> pickDecimals(0, 6);
  std::uniform_int_distribution<int> pickKind(0, 3);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int mismatches = 0;
  for (int k = 0; k < 250000 && mismatches < 20; ++k) {
    const int width = pickWidth(random);
    const int decimals = pickDecimals(random);
    double value = 0;
    switch (pickKind(random)) {
      case 0:
        value = std::bit_cast<double>(random());
        break;
      case 1:
        value = unit(random) * std::pow(10.0, static_cast<int>(random() % 11) - 5);
        break;
      case 2:
        value = std::ldexp(static_cast<double>(2 * (random() % 4000000) + 1), -(decimals + 1));
        break;
      case 3:
        value =
            std::pow(10.0, static_cast<int>(random() % 9) - 2) - 0.5 * std::pow(10.0, -decimals);
        break;
    }
    if (!std::isfinite(value)) continue;
    if (random() % 2 == 0) value = -value;
    for (const double x : {value, std::nextafter(value, -kInf), std::nextafter(value, kInf)}) {
      const std::string expected = bracketed(vt::fixedFieldByToChars(width, decimals, x));
      const std::string actual = fixedField(width, decimals, x);
      if (actual != expected) {
        ++mismatches;
        ADD_FAILURE() << "F" << width << "." << decimals << " of " << std::hexfloat << x << ": "
                      << actual << ", std::to_chars's digits give " << expected;
      }
    }
  }
}

// ---- Gw.d ----------------------------------------------------------------------------------

TEST(RenderGeneral, FormsInWidthTen) {
  expectGeneralRows({
      {10, 3, 0.5, "[ 0.500    ]"},
      {10, 3, 1.0, "[  1.00    ]"},
      {10, 3, -2.5, "[ -2.50    ]"},
      {10, 3, 12.5, "[  12.5    ]"},
      {10, 3, 250.0, "[  250.    ]"},
      {10, 3, 2500.0, "[ 0.250E+04]"},
      {10, 3, 0.01, "[ 0.100E-01]"},
      {10, 3, -0.1, "[-0.100    ]"},
      {10, 3, 0.0, "[  0.00    ]"},
      {10, 3, -0.0, "[ -0.00    ]"},
  });
}

// The form follows N rounded to three digits: each bound is the point where that rounding
// reaches the next power of ten. Comments give the exact binary values where they decide.
TEST(RenderGeneral, FormBoundaries) {
  expectGeneralRows({
      {10, 3, 0.09995, "[ 0.999E-01]"},  // 0.09994999999999999718...
      {10, 3, 0.09996, "[ 0.100    ]"},
      {10, 3, 0.1, "[ 0.100    ]"},
      {10, 3, 0.9995, "[  1.00    ]"},  // 0.99950000000000005506...
      {10, 3, 0.99996, "[  1.00    ]"},
      {10, 3, 9.995, "[  9.99    ]"},  // 9.99499999999999921840...
      {10, 3, 9.9996, "[  10.0    ]"},
      {10, 3, 99.95, "[  100.    ]"},  // 99.95000000000000284217...
      {10, 3, 998.5, "[  998.    ]"},
      {10, 3, std::nextafter(999.5, 0.0), "[  999.    ]"},
      {10, 3, 999.5, "[ 0.100E+04]"},
      {10, 3, -999.5, "[-0.100E+04]"},
  });
}

TEST(RenderGeneral, RoundToEven) {
  expectGeneralRows({
      {10, 3, 1.125, "[  1.12    ]"},
      {10, 3, 1.375, "[  1.38    ]"},
      {10, 3, 10.25, "[  10.2    ]"},
      {10, 3, 100.5, "[  100.    ]"},
      {10, 3, 101.5, "[  102.    ]"},
      {10, 3, 0.03125, "[ 0.312E-01]"},
      // With one digit, 10^d - 0.5 = 9.5 is itself a tie and must leave the fixed form.
      {7, 1, 8.5, "[ 8.    ]"},
      {7, 1, 9.5, "[0.1E+02]"},
  });
}

TEST(RenderGeneral, ExponentForm) {
  expectGeneralRows({
      {10, 3, -0.00001, "[-0.100E-04]"},
      {10, 3, 9.99e98, "[ 0.999E+99]"},
      {10, 3, 1e99, "[ 0.100+100]"},
      {10, 3, 9.9996e99, "[ 0.100+101]"},
      {10, 3, 1e100, "[ 0.100+101]"},
      {10, 3, 1e-99, "[ 0.100E-98]"},
      {10, 3, 1e-100, "[ 0.100E-99]"},
      {10, 3, kMax, "[ 0.180+309]"},
      {10, 3, kTiny, "[ 0.494-323]"},
      {10, 3, -kTiny, "[-0.494-323]"},
  });
}

TEST(RenderGeneral, SeventeenDigits) {
  expectGeneralRows({
      {24, 17, 0.1, "[ 0.10000000000000001    ]"},
      {24, 17, 1.0 / 3.0, "[ 0.33333333333333331    ]"},
      {24, 17, 0x1p53, "[  9007199254740992.0    ]"},
      {24, 17, 1e17, "[ 0.10000000000000000E+18]"},
      {24, 17, kMax, "[ 0.17976931348623157+309]"},
      {24, 17, kTiny, "[ 0.49406564584124654-323]"},
      {80, 17, 1.0, bracketed(repeated(' ', 58) + "1.0000000000000000    ")},
  });
}

// The fixed form gets w - 4 positions and the exponent form all w; either may not fit, and
// the fixed form drops its zero before the point as Fw.d does.
TEST(RenderGeneral, NarrowFields) {
  expectGeneralRows({
      {12, 5, 0.0, "[  0.0000    ]"},
      {9, 3, 2500.0, "[0.250E+04]"},
      {8, 3, 2500.0, "[********]"},
      {9, 3, -2500.0, "[*********]"},
      {6, 1, 0.5, "[.5    ]"},
      {5, 1, 0.5, "[*****]"},
      {4, 1, 1.0, "[****]"},
      {1, 1, 1.0, "[*]"},
  });
}

// ---- Values and parameters the rounding rules do not cover --------------------------------

TEST(RenderNonFinite, NaNAndInfinity) {
  expectFixedRows({
      {8, 4, kNaN, "[     NaN]"},
      {8, 4, -kNaN, "[     NaN]"},
      {3, 1, kNaN, "[NaN]"},
      {2, 1, kNaN, "[**]"},
      {8, 4, kInf, "[Infinity]"},
      {7, 1, kInf, "[    Inf]"},
      {3, 0, kInf, "[Inf]"},
      {2, 0, kInf, "[**]"},
      {9, 4, -kInf, "[-Infinity]"},
      {8, 4, -kInf, "[    -Inf]"},
      {4, 2, -kInf, "[-Inf]"},
      {3, 0, -kInf, "[***]"},
  });
  // Gw.d writes them in the whole width, with no trailing blanks.
  expectGeneralRows({
      {10, 3, kNaN, "[       NaN]"},
      {10, 3, kInf, "[  Infinity]"},
      {10, 3, -kInf, "[ -Infinity]"},
      {3, 3, -kInf, "[***]"},
  });
}

TEST(RenderParameters, OutOfRangeGivesAsterisks) {
  EXPECT_EQ(fixedField(8, 18, 1.0), "[********]");
  EXPECT_EQ(fixedField(8, -1, 1.0), "[********]");
  EXPECT_EQ(generalField(8, 0, 1.0), "[********]");
  EXPECT_EQ(generalField(8, 18, 1.0), "[********]");
  EXPECT_EQ(fixedField(81, 4, 1.0), bracketed(repeated('*', 81)));
  EXPECT_EQ(generalField(81, 3, 1.0), bracketed(repeated('*', 81)));
  EXPECT_EQ(integerField(81, 1), bracketed(repeated('*', 81)));
  // The limits themselves are in range.
  EXPECT_EQ(fixedField(20, 17, 0.5), "[ 0.50000000000000000]");
  EXPECT_EQ(integerField(80, 7), bracketed(repeated(' ', 79) + "7"));
}

TEST(RenderParameters, NoWidthWritesNothing) {
  for (const int width : {0, -3}) {
    std::string buffer = repeated(kGuard, 4);
    renderInteger(buffer.data() + 1, width, 5);
    renderFixed(buffer.data() + 1, width, 2, 5.0);
    renderGeneral(buffer.data() + 1, width, 3, 5.0);
    EXPECT_EQ(buffer, repeated(kGuard, 4)) << "width " << width;
  }
}

}  // namespace
