// Number fields (Iw, Fw.d, Gw.d) written the way the host's formatted output writes them.
//
// Every real field is correctly rounded, with ties to even, from the value's exact binary
// magnitude, subnormals and the largest doubles included. A double is m * 2^e with an integer m
// below 2^53, and a field rounds it at one decimal position p: to N = |value| * 10^p rounded to
// an integer (p = d for Fw.d, p = d - k for d significant digits). Two ways find N exactly:
//   - the short way, for the magnitudes fields usually hold: m * 10^p * 2^e (or m * 2^e / 10^-p)
//     as a quotient of 128-bit integers whose integer part fits in 64 bits. The quotient's floor
//     and where its remainder lies (zero, below half a unit, exactly half, above) are all that
//     rounding at position p needs;
//   - the long way, for every other value: its exact decimal digits, from a small big-integer on
//     the stack (m * 2^e with e >= 0, or m * 5^k / 10^k with e = -k < 0), rounded where an exact
//     tie can be seen.
// Both hand the same kind of digits to the same writers, so the fields do not depend on the way
// taken; nothing is estimated from logarithms and nothing depends on the C library's locale.
// An Fw.d field of at most eight positions with up to four decimals (the trace's F8.4) whose
// value the short way reaches in 64 bits is rounded there with one add and shift and laid out
// in one 64-bit word, with the layout rule of the other fixed fields.
//
// Gw.d is a rewrite: it picks Fw.d (in w - 4 positions, then four blanks) or the exponent form
// and hands the value to the same writers Fw.d uses; every field that does not fit goes through
// one asterisk writer, or for a one-word field is a word of asterisks.
//
// Special cases: NaN is written "NaN" with no sign; an infinity is written "Infinity" when the
// word and its sign fit, else "Inf", else asterisks; a minus sign is written whenever the sign bit
// is set, so -0.0 and a negative value that rounds to zero keep it.
#include "diag/render.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vorax::diag {
namespace {

constexpr int kMaxWidth = 80;
constexpr int kMaxDecimals = 17;
constexpr int kMaxDigits = 17;

// The largest numerator is m * 5^1074 with m < 2^53 (every subnormal and the lowest normal binade
// have e = -1074): it is below 2^(53 + 1074 * log2 5) < 2^2547, so 80 limbs of 32 bits (2560
// bits) hold it. Numerators m * 2^e with e >= 0 stay below 2^1024.
constexpr int kLimbs = 80;

// A numerator below 2^2547 < 10^767 has at most 767 decimal digits. They come out nine at a time
// (a division by 10^9 per chunk), so the buffer holds 86 whole chunks.
constexpr std::uint32_t kChunk = 1000000000;
constexpr int kChunkDigits = 9;
constexpr int kDigitCapacity = 86 * kChunkDigits;

// 5^13 is the largest power of five below 2^32, so m * 5^k is formed in steps of 5^13.
constexpr std::uint32_t kFivePower13 = 1220703125;
constexpr int kFiveStep = 13;

// Unsigned integer of up to kLimbs 32-bit limbs, least significant first.
class BigInteger {
 public:
  explicit BigInteger(std::uint64_t value) {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = limbs_[1] != 0 ? 2 : (limbs_[0] != 0 ? 1 : 0);
  }

  bool isZero() const { return size_ == 0; }

  void shiftLeft(int bits) {
    if (size_ == 0) return;
    const int words = bits / 32;
    const int rest = bits % 32;
    // One extra limb catches the bits shifted out of the top one.
    limbs_[size_ + words] = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t wide = static_cast<std::uint64_t>(limbs_[i]) << rest;
      limbs_[i + words + 1] |= static_cast<std::uint32_t>(wide >> 32);
      limbs_[i + words] = static_cast<std::uint32_t>(wide);
    }
    for (int i = 0; i < words; ++i) limbs_[i] = 0;
    size_ += words + 1;
    trim();
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t wide = static_cast<std::uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(wide);
      carry = wide >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void multiplyByPowerOfFive(int exponent) {
    for (; exponent >= kFiveStep; exponent -= kFiveStep) multiply(kFivePower13);
    std::uint32_t factor = 1;
    for (; exponent > 0; --exponent) factor *= 5;
    multiply(factor);
  }

  // Divides in place and returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t wide = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(wide / divisor);
      remainder = wide % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }

 private:
  void trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  std::uint32_t limbs_[kLimbs] = {};
  int size_ = 0;
};

enum class Kind { kFinite, kNaN, kInfinity };

// A finite magnitude as |value| = 0.d1 d2 ... d(count) x 10^exponent with d1 nonzero; count 0
// is zero. Digits are numbers 0..9 in a buffer of the field's writer; rounding never writes
// there (a rounded-up last digit reads one higher), so a rounded copy of a Decimal shares the
// digits of the value it came from.
struct Decimal {
  bool negative = false;
  int count = 0;
  int exponent = 0;
  const char* digits = nullptr;  // the digits, in a buffer of the field's writer
  bool lastRaised = false;       // rounding up raised the last kept digit by one
};

// Digit i (from 0) of x.
int digitAt(const Decimal& x, int i) { return x.digits[i] + (x.lastRaised && i == x.count - 1); }

// The digit of weight 10^power; digits outside the held ones are zeros.
int digitOfWeight(const Decimal& x, int power) {
  const int index = x.exponent - 1 - power;
  return index >= 0 && index < x.count ? digitAt(x, index) : 0;
}

// A double's magnitude as m * 2^e, m an integer below 2^53 (0 for a zero), and its kind.
struct Binary {
  Kind kind = Kind::kFinite;
  bool negative = false;
  std::uint64_t m = 0;
  int e = 0;
};

Binary decompose(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  Binary b;
  b.negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  b.m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    b.kind = b.m != 0 ? Kind::kNaN : Kind::kInfinity;
    return b;
  }
  b.e = -1074;
  if (biased != 0) {
    b.m |= std::uint64_t{1} << 52;
    b.e = biased - 1075;
  }
  return b;
}

// The long way: every exact decimal digit of m * 2^e (m nonzero).
void exactDigits(const Binary& b, char* buffer, Decimal& x) {
  // Dropping the mantissa's trailing zero bits keeps the powers of five as small as they can be.
  const int trailingZeros = std::countr_zero(b.m);
  const std::uint64_t mantissa = b.m >> trailingZeros;
  const int binaryExponent = b.e + trailingZeros;

  BigInteger numerator(mantissa);
  int scale = 0;  // |value| = numerator / 10^scale
  if (binaryExponent >= 0) {
    numerator.shiftLeft(binaryExponent);
  } else {
    scale = -binaryExponent;
    numerator.multiplyByPowerOfFive(scale);
  }

  char* const end = buffer + kDigitCapacity;
  char* first = end;
  while (!numerator.isZero()) {
    std::uint32_t chunk = numerator.divide(kChunk);
    for (int i = 0; i < kChunkDigits; ++i) {
      *--first = static_cast<char>(chunk % 10);
      chunk /= 10;
    }
  }
  while (*first == 0) ++first;  // the top chunk's leading zeros
  x.count = static_cast<int>(end - first);
  std::memmove(buffer, first, static_cast<std::size_t>(x.count));
  x.digits = buffer;
  x.exponent = x.count - scale;
}

// ---- The short way ---------------------------------------------------------------------------

__extension__ typedef unsigned __int128 Wide;

constexpr int kMaxScale = 19;  // 10^19 is the largest power of ten below 2^64
constexpr std::uint64_t kPowersOfTen[kMaxScale + 1] = {1U,
                                                       10U,
                                                       100U,
                                                       1000U,
                                                       10000U,
                                                       100000U,
                                                       1000000U,
                                                       10000000U,
                                                       100000000U,
                                                       1000000000U,
                                                       10000000000U,
                                                       100000000000U,
                                                       1000000000000U,
                                                       10000000000000U,
                                                       100000000000000U,
                                                       1000000000000000U,
                                                       10000000000000000U,
                                                       100000000000000000U,
                                                       1000000000000000000U,
                                                       10000000000000000000U};

// 5^4 * 2^53 < 2^63: up to four decimals the scaled mantissa fits 64 bits.
constexpr int kMaxNarrowScale = 4;
constexpr std::uint64_t kPowersOfFive[kMaxNarrowScale + 1] = {1U, 5U, 25U, 125U, 625U};

int bitLength(Wide v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// |value| * 10^p for a nonzero m and |p| <= 19: its floor, and where the rest lies.
enum class Rest { kZero, kBelowHalf, kHalf, kAboveHalf };
struct Scaled {
  std::uint64_t floor;
  Rest rest;
};

// Where a rest lies against half a unit: counted from three comparisons, with no branch.
template <class Unsigned>
Rest restAgainstHalf(Unsigned rest, Unsigned half) {
  return static_cast<Rest>(static_cast<int>(rest != 0) + static_cast<int>(rest >= half) +
                           static_cast<int>(rest > half));
}

// Few decimals and a fractional part (zero included, whose e is the lowest): |value| 10^p =
// m 5^p 2^(e + p) with m 5^p below 2^63, so 64 bits and a shift suffice.
bool narrowlyScaled(const Binary& b, int p) {
  return p >= 0 && p <= kMaxNarrowScale && b.e + p < 0;
}

Scaled scaledNarrowly(const Binary& b, int p) {
  const std::uint64_t product = b.m * kPowersOfFive[p];
  const int shift = -(b.e + p);
  if (shift > 63) return {0, Rest::kBelowHalf};  // half a unit is 2^(shift - 1) >= 2^63 > product
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return {product >> shift, restAgainstHalf(product & (half + (half - 1)), half)};
}

// False when the floor needs 64 bits or more or the product does not fit 128 bits.
bool scaledByPowerOfTen(const Binary& b, int p, Scaled& out) {
  if (narrowlyScaled(b, p)) {
    out = scaledNarrowly(b, p);
    return true;
  }
  // The value as numerator / denominator: m 10^p 2^e (p >= 0) or m 2^e / 10^-p (p < 0); the power
  // of two goes to the numerator (e >= 0) or the denominator (e < 0).
  if (p >= 0 && b.e < 0) {
    // The usual case, a value with a fractional part scaled up: m 10^p / 2^-e, a shift.
    const Wide product = Wide{b.m} * kPowersOfTen[p];  // below 2^53 * 10^19 < 2^117
    const int shift = -b.e;
    if (shift > 117) {
      out = {0, Rest::kBelowHalf};
      return true;
    }
    const Wide floor = product >> shift;
    if ((floor >> 63) != 0) return false;
    const Wide rest = product & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    out.floor = static_cast<std::uint64_t>(floor);
    out.rest = restAgainstHalf(rest, half);
    return true;
  }
  Wide numerator = b.m;
  Wide denominator = 1;
  if (p >= 0) {
    numerator *= kPowersOfTen[p];  // below 2^53 * 10^19 < 2^117
  } else {
    denominator = kPowersOfTen[-p];
  }
  if (b.e >= 0) {
    if (bitLength(numerator) + b.e > 127) return false;
    numerator <<= b.e;
  } else if (bitLength(denominator) - b.e > 127) {
    // The denominator would reach 2^127 while the numerator stays below 2^117: the floor is 0 and
    // the rest far below half.
    out = {0, Rest::kBelowHalf};
    return true;
  } else {
    denominator <<= -b.e;
  }
  Wide floor;
  Wide rest;
  if ((denominator & (denominator - 1)) == 0) {
    // A power of two: the quotient is a shift.
    const int shift = bitLength(denominator) - 1;
    floor = numerator >> shift;
    rest = numerator & (denominator - 1);
  } else {
    floor = numerator / denominator;
    rest = numerator % denominator;
  }
  // Below 2^63, so that rounding up cannot leave 64 bits.
  if ((floor >> 63) != 0) return false;
  // Twice the rest against the denominator (below 2^128: the denominator is at most 2^127).
  const Wide twice = rest << 1;
  out.floor = static_cast<std::uint64_t>(floor);
  out.rest = restAgainstHalf(twice, denominator);
  return true;
}

// The number of decimal digits of v (0 for 0).
int decimalDigits(std::uint64_t v) {
  // From the bit length: 1233 / 4096 lies just above log10 2, so the guess is the count or one
  // less, settled by one comparison (v < 2^63 < 10^19 keeps the table index in range).
  const int guess = ((64 - std::countl_zero(v)) * 1233) >> 12;
  return guess + static_cast<int>(v >= kPowersOfTen[guess]);
}

// x := |value| rounded at position p (ties to even) from its scaled floor and rest: the digits of
// that integer N, with x.exponent = digits of N - p. Any later rounding of x at position p or
// coarser, as the writers do, then gives what rounding the value itself there gives: at p it
// keeps N, and coarser only where N rounded up to a power of ten, which stays that power.
std::uint64_t roundedHalfEven(const Scaled& v) {
  // Counted rather than branched on: the rests of a field's values fall either way at random.
  return v.floor + (static_cast<std::uint64_t>(v.rest == Rest::kAboveHalf) |
                    (static_cast<std::uint64_t>(v.rest == Rest::kHalf) & v.floor));
}

void roundedAt(const Scaled& v, int p, char* buffer, Decimal& x) {
  std::uint64_t n = roundedHalfEven(v);
  int count = decimalDigits(n);
  x.count = count;
  x.exponent = count - p;
  x.digits = buffer;
  x.lastRaised = false;
  for (; count > 0; n /= 10) buffer[--count] = static_cast<char>(n % 10);
}

// The digits for d significant digits by the short way: rounded at the position p where the
// floor of |value| * 10^p has exactly d digits. False when p lies outside the short way's reach.
bool shortSignificant(const Binary& b, int digits, char* buffer, Decimal& x) {
  // 2^top <= |value| < 2^(top + 1), so the decimal exponent of |value| is floor(top log10 2) or
  // one more; 78913 / 2^18 lies just below log10 2, close enough for |top| <= 1100. The floor's
  // digit count then corrects the first guess of p.
  const int top = b.e + (63 - std::countl_zero(b.m));
  int p = digits - 1 - ((top * 78913) >> 18);
  for (int attempt = 0; attempt < 3; ++attempt) {
    Scaled v;
    if (p < -kMaxScale || p > kMaxScale || !scaledByPowerOfTen(b, p, v)) return false;
    const int floorDigits = decimalDigits(v.floor);
    if (floorDigits == digits) {
      roundedAt(v, p, buffer, x);
      return true;
    }
    p += digits - floorDigits;
  }
  return false;
}

// The digits of a finite value for a field that rounds it at `digits` significant digits, or
// all its exact digits where the short way cannot reach it.
void significantDigits(const Binary& b, int digits, char* buffer, Decimal& x) {
  x.negative = b.negative;
  x.count = 0;
  x.exponent = 0;
  if (b.m == 0) return;
  if (!shortSignificant(b, digits, buffer, x)) exactDigits(b, buffer, x);
}

// Keeps the first `kept` digits of x, rounded to nearest with ties to even. `kept` counts from
// the first significant digit, so it is zero or negative when the rounding position lies above it.
void roundToDigits(Decimal& x, int kept) {
  if (kept >= x.count) return;
  // Below the rounding position by a whole digit or more, the value is under half a unit.
  if (kept < 0) {
    x.count = 0;
    return;
  }
  const int next = digitAt(x, kept);
  bool up = next > 5;
  if (next == 5) {
    bool aboveHalf = false;
    for (int i = kept + 1; i < x.count && !aboveHalf; ++i) aboveHalf = digitAt(x, i) != 0;
    // At an exact tie the kept part is even already when it is zero (kept == 0).
    up = aboveHalf || (kept > 0 && digitAt(x, kept - 1) % 2 != 0);
  }
  if (!up) {
    x.count = kept;
    x.lastRaised = false;
    return;
  }
  int last = kept - 1;
  while (last >= 0 && digitAt(x, last) == 9) --last;
  if (last < 0) {
    // Carried through every digit (or rounded up from nothing): the next power of ten.
    static constexpr char kOne[1] = {1};
    x.digits = kOne;
    x.count = 1;
    x.lastRaised = false;
    ++x.exponent;
    return;
  }
  // last < kept < count, so a digit raised by an earlier rounding is among those dropped.
  x.lastRaised = true;
  x.count = last + 1;
}

void writeAsterisks(char* out, int width) {
  std::memset(out, '*', static_cast<std::size_t>(width));
}

// Blanks ahead of a right-aligned text of `length` characters; returns where the text starts.
char* padLeft(char* out, int width, int length) {
  // A few blanks as a rule: a plain loop costs less than a call of memset.
  char* const start = out + (width - length);
  for (char* p = out; p < start; ++p) *p = ' ';
  return start;
}

void writeNonFinite(char* out, int width, Kind kind, bool negative) {
  const char* text = "NaN";
  if (kind == Kind::kInfinity && negative) text = width >= 9 ? "-Infinity" : "-Inf";
  if (kind == Kind::kInfinity && !negative) text = width >= 8 ? "Infinity" : "Inf";
  const int length = static_cast<int>(std::strlen(text));
  if (length > width) {
    writeAsterisks(out, width);
    return;
  }
  std::memcpy(padLeft(out, width, length), text, static_cast<std::size_t>(length));
}

// Fw.d of the exact value x; false (nothing written) when it does not fit.
// The layout of Fw.d for a rounded value with `integerDigits` digits before the point: sign,
// integer digits, point and decimals; a rounded magnitude below 1 has no integer digits and takes
// a zero before the point only if that zero still fits. False when it does not fit.
struct FixedLayout {
  int length;
  bool leadingZero;
};
bool layOutFixed(int width, int decimals, bool negative, int integerDigits, FixedLayout& layout) {
  layout.length = (negative ? 1 : 0) + integerDigits + 1 + decimals;
  layout.leadingZero = integerDigits == 0 && layout.length < width;
  if (layout.leadingZero) ++layout.length;
  return layout.length <= width;
}

// Fw.d of a value the short way rounded: n = |value| * 10^decimals rounded to an integer.
// Written from the last position back, so the digits' count comes out of writing them; false
// when the field is too narrow, and then it holds a part of the digits, which the caller
// replaces with asterisks.
bool writeFixed(char* out, int width, int decimals, bool negative, std::uint64_t n) {
  if (decimals + 1 > width) return false;
  char* p = out + width;
  // The decimals are n's last digits, then the point, then the integer digits.
  for (int i = 0; i < decimals; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
  *--p = '.';
  int integerDigits = 0;
  for (; n != 0; n /= 10, ++integerDigits) {
    if (p == out) return false;
    *--p = static_cast<char>('0' + n % 10);
  }
  FixedLayout layout;
  if (!layOutFixed(width, decimals, negative, integerDigits, layout)) return false;
  // The zero before the point and the sign are written where they would go and kept by moving
  // the start over them, with no branch on the value's sign.
  const int before = static_cast<int>(layout.leadingZero) + static_cast<int>(negative);
  if (before > 0) {
    p[-1] = layout.leadingZero ? '0' : '-';
    p[-before] = negative ? '-' : '0';
  }
  padLeft(out, width, layout.length);
  return true;
}

// ---- Fields of at most eight positions ------------------------------------------------------

// Up to eight positions the whole field is one 64-bit word, whose bytes are the field's
// characters in memory order (the library runs on little-endian x86-64 only).
static_assert(std::endian::native == std::endian::little);
constexpr int kWordWidth = 8;
constexpr std::uint64_t kAllBytes = ~std::uint64_t{0};
constexpr std::uint64_t kBlanks = 0x2020202020202020U;
constexpr std::uint64_t kMinusSigns = 0x2D2D2D2D2D2D2D2DU;
constexpr std::uint64_t kAsterisks = 0x2A2A2A2A2A2A2A2AU;

// n = |value| * 10^p rounded to an integer, ties to even, for a narrowly scaled value: the
// quotient m 5^p / 2^s with s = -(e + p) >= 1, rounded as (m 5^p + 2^(s-1) - 1 + f) / 2^s with
// f the lowest bit of its floor. That adds one to the floor exactly when the rest is above half,
// or is half and the floor odd; m 5^p < 2^63 keeps the sum below 2^64. Beyond 63 places the
// product is below half a unit and n is 0, which a zero product at 63 places gives too.
std::uint64_t roundedNarrowly(const Binary& b, int p) {
  std::uint64_t product = b.m * kPowersOfFive[p];
  int shift = -(b.e + p);
  if (shift > 63) {
    product = 0;
    shift = 63;
  }
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return (product + (half - 1) + ((product >> shift) & 1)) >> shift;
}

// The eight decimal digits of n < 10^8, zero-padded, as characters in memory order. The two
// halves of four digits go into 32-bit lanes, which are split into pairs of 16-bit lanes and
// those into digits of 8-bit lanes, all lanes at once: v / 100 as (v 5243) / 2^19 and v / 10 as
// (v 103) / 2^10 are exact for v below 10^4 and 100, and no lane's product reaches the next.
std::uint64_t eightDigits(std::uint64_t n) {
  std::uint64_t v = (n / 10000) | ((n % 10000) << 32);
  std::uint64_t t = ((v * 5243) >> 19) & 0x0000007F0000007FU;
  v = t | ((v - 100 * t) << 16);
  t = ((v * 103) >> 10) & 0x000F000F000F000FU;
  v = t | ((v - 10 * t) << 8);
  return v | 0x3030303030303030U;
}

// Fw.d with w <= 8 of a value the short way rounded: n = |value| * 10^decimals rounded to an
// integer. The layout of writeFixed above, made in one word with shifts and masks: no loop over
// the digits and no jump on the sign or the number of digits, which vary from field to field at
// random.
void writeWordFixed(char* out, int width, int decimals, bool negative, std::uint64_t n) {
  // The word holds the field's last eight positions. Bytes 8 - d to 7: the decimals, n's last d
  // digits; byte 7 - d: the point; bytes 0 to 6 - d: the digits before them, zero-padded, so
  // that the zero before the point is in place when there is one. Nine digits or more never fit
  // eight positions, nor do eight with the point beside them, so n's eighth digit is not needed.
  const int digits = decimalDigits(n);
  const int integerDigits = digits > decimals ? digits - decimals : 0;
  FixedLayout layout;
  std::uint64_t word = kAsterisks;
  if (n < 100000000 && layOutFixed(width, decimals, negative, integerDigits, layout)) {
    const std::uint64_t z = eightDigits(n);
    const auto d8 = static_cast<unsigned>(8 * decimals);
    word = (z & ~(kAllBytes >> d8)) | ((z >> 8) & (kAllBytes >> (d8 + 8))) |
           (std::uint64_t{'.'} << (56 - d8));
    // Blanks in the positions before the text (its length is 1 to 8, so both shifts stay below
    // 64), then the sign in the text's first position when it has one.
    const auto l8 = static_cast<unsigned>(8 * layout.length);
    const std::uint64_t before = (kAllBytes >> (l8 - 8)) >> 8;
    word = (word & ~before) | (kBlanks & before);
    const std::uint64_t sign = (std::uint64_t{negative} * 0xFF) << (64 - l8);
    word = (word & ~sign) | (kMinusSigns & sign);
  }
  // The field is the word's last `width` bytes.
  if (width == kWordWidth) {
    std::memcpy(out, &word, sizeof word);
    return;
  }
  char bytes[kWordWidth];
  std::memcpy(bytes, &word, sizeof bytes);
  std::memcpy(out, bytes + (kWordWidth - width), static_cast<std::size_t>(width));
}

// Fw.d of the exact value x.
bool writeFixed(char* out, int width, int decimals, Decimal x) {
  // 1. Round to `decimals` places.
  roundToDigits(x, x.exponent + decimals);
  // 2. Lay it out.
  const int integerDigits = x.count > 0 && x.exponent > 0 ? x.exponent : 0;
  FixedLayout layout;
  if (!layOutFixed(width, decimals, x.negative, integerDigits, layout)) return false;
  // 3. Write it right-aligned.
  char* p = padLeft(out, width, layout.length);
  if (x.negative) *p++ = '-';
  if (layout.leadingZero) *p++ = '0';
  for (int power = integerDigits - 1; power >= 0; --power) {
    *p++ = static_cast<char>('0' + digitOfWeight(x, power));
  }
  *p++ = '.';
  for (int power = -1; power >= -decimals; --power) {
    *p++ = static_cast<char>('0' + digitOfWeight(x, power));
  }
  return true;
}

// The exponent form 0.d1...dd E+xx of the exact nonzero value x (0.d1...dd +xxx when the exponent
// needs three digits); false (nothing written) when it does not fit.
bool writeExponent(char* out, int width, int digits, Decimal x) {
  // 1. Round to `digits` significant digits; a carry moves the exponent up.
  roundToDigits(x, digits);
  // 2. Sign, "0.", the digits, and four positions of exponent.
  const int length = (x.negative ? 1 : 0) + 2 + digits + 4;
  if (length > width) return false;
  // 3. Write it right-aligned. The letter E gives its place to a third exponent digit: a double's
  //    exponent here lies within -323..309, so three digits always suffice.
  char* p = padLeft(out, width, length);
  if (x.negative) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  for (int i = 0; i < digits; ++i)
    *p++ = static_cast<char>('0' + (i < x.count ? digitAt(x, i) : 0));
  const int magnitude = x.exponent < 0 ? -x.exponent : x.exponent;
  if (magnitude <= 99) *p++ = 'E';
  *p++ = x.exponent < 0 ? '-' : '+';
  if (magnitude > 99) *p++ = static_cast<char>('0' + magnitude / 100);
  *p++ = static_cast<char>('0' + magnitude / 10 % 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
  return true;
}

}  // namespace

void renderInteger(char* out, int width, std::int64_t value) {
  if (out == nullptr || width < 1) return;
  if (width > kMaxWidth) {
    writeAsterisks(out, width);
    return;
  }
  // 1. Digits of the magnitude, taken in unsigned arithmetic because INT64_MIN has no positive
  //    counterpart.
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  char digits[20];  // 2^64 has 20 decimal digits
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  // 2. Sign and digits right-aligned, or asterisks.
  const int length = count + (negative ? 1 : 0);
  if (length > width) {
    writeAsterisks(out, width);
    return;
  }
  char* p = padLeft(out, width, length);
  if (negative) *p++ = '-';
  while (count > 0) *p++ = digits[--count];
}

namespace {

// What the real fields share before their own rule: a field outside the supported range is all
// asterisks, and NaN and the infinities are written the same way by every descriptor. Returns
// true, with the value as m * 2^e in b, when a finite value is left for the field's own rule.
bool startRealField(char* out, int width, bool supported, double value, Binary& b) {
  if (out == nullptr || width < 1) return false;
  if (width > kMaxWidth || !supported) {
    writeAsterisks(out, width);
    return false;
  }
  b = decompose(value);
  if (b.kind != Kind::kFinite) {
    writeNonFinite(out, width, b.kind, b.negative);
    return false;
  }
  return true;
}

// Every Fw.d field the short word above does not take.
[[gnu::noinline]] void renderFixedAnyWay(char* out, int width, int decimals, double value) {
  Binary b;
  const bool supported = decimals >= 0 && decimals <= kMaxDecimals;
  if (!startRealField(out, width, supported, value, b)) return;
  // The short way where it reaches the value (zero included), else the exact digits.
  Scaled v{0, Rest::kZero};
  bool written;
  if (b.m == 0 || scaledByPowerOfTen(b, decimals, v)) {
    written = writeFixed(out, width, decimals, b.negative, roundedHalfEven(v));
  } else {
    char buffer[kDigitCapacity];
    Decimal x;
    x.negative = b.negative;
    exactDigits(b, buffer, x);
    written = writeFixed(out, width, decimals, x);
  }
  if (!written) writeAsterisks(out, width);
}

}  // namespace

void renderFixed(char* out, int width, int decimals, double value) {
  // The fields of most records and of every trace line: a few positions and decimals, a value
  // with a fractional part at that scale (or zero), a field in one word. Everything else,
  // non-finite values and out-of-range descriptors included, goes the general way.
  if (out != nullptr && width >= 1 && width <= kWordWidth) {
    const Binary b = decompose(value);
    if (b.kind == Kind::kFinite && narrowlyScaled(b, decimals)) {
      writeWordFixed(out, width, decimals, b.negative, roundedNarrowly(b, decimals));
      return;
    }
  }
  renderFixedAnyWay(out, width, decimals, value);
}

void renderGeneral(char* out, int width, int digits, double value) {
  Binary b;
  const bool supported = digits >= 1 && digits <= kMaxDigits;
  if (!startRealField(out, width, supported, value, b)) return;
  char buffer[kDigitCapacity];
  Decimal x;
  significantDigits(b, digits, buffer, x);
  // 1. Zero: the fixed form with digits - 1 decimals.
  bool fixed = x.count == 0;
  int decimals = digits - 1;
  // 2. The bounds 0.1 - 0.5*10^(-d-1), 10^d - 0.5 and those of k are the points where rounding N
  //    to d significant digits reaches the next power of ten, so k is the number of integer digits
  //    of that rounding. A double can sit exactly on one of them only at 10^d - 0.5, where the
  //    kept digits are all nines and a tie rounds up as the bound demands.
  if (!fixed) {
    Decimal rounded = x;
    roundToDigits(rounded, digits);
    const int k = rounded.exponent;
    fixed = k >= 0 && k <= digits;
    decimals = digits - k;
  }
  bool written = false;
  if (fixed) {
    written = writeFixed(out, width - 4, decimals, x);
    if (written) std::memset(out + width - 4, ' ', 4);
  } else {
    // 3. Otherwise the exponent form in the whole width.
    written = writeExponent(out, width, digits, x);
  }
  // 4. Neither form fits.
  if (!written) writeAsterisks(out, width);
}

}  // namespace vorax::diag
