// Coefficient orders and no-interaction flags of the temperature-dependent binary models.
//
// A pair's temperature function ln A(T) = a + b/T + c ln T + d T + e/T^2 has its coefficients at
// values 1, 2, 3, 4 and 7 of the pair vector. Its coefficient order is the position of the last
// coefficient in use, counting e as 5: 5 if e is not zero, else 4 if d is not zero, ... else 1
// if a is not zero, else 0. A coefficient is zero only when it compares equal to 0, so -0 is zero
// and a NaN is not.
//
// A component's no-interaction flag is 1 when every ordered pair it takes part in on its side
// (first component in the Wilson model, second in UNIQUAC) has order 0, and 0 otherwise. The
// data set is all zero when every flag is 1.
#pragma once

#include <bit>
#include <cstdint>

#include "host/cells.hpp"
#include "host/lanes.hpp"
#include "pair_models/pair_sweep.hpp"

namespace vorax::pair_models {

using host::RealPair;

// The five coefficients as they lie in the pair vector: a and b (values 1 and 2) and c and d
// (values 3 and 4) read as pairs, e (value 7) alone.
struct TemperatureCoefficients {
  RealPair ab;
  RealPair cd;
  double e;

  double a() const { return ab[0]; }
  double b() const { return ab[1]; }
  double c() const { return cd[0]; }
  double d() const { return cd[1]; }
};

inline TemperatureCoefficients temperatureCoefficients(const host::PairArray& p, host::Index i,
                                                       host::Index j, host::Index s) {
  return {.ab = p.realPair(1, i, j, s), .cd = p.realPair(3, i, j, s), .e = p(7, i, j, s)};
}

// Whether x compares unequal to 0, from its bit pattern: only +0 and -0 have no bit set but the
// sign (a NaN has fraction bits), so the test is one integer comparison, which the compiler turns
// into a selection where a floating comparison's unordered case costs it a jump.
inline unsigned nonZero(double x) {
  return static_cast<unsigned>((std::bit_cast<std::uint64_t>(x) << 1) != 0);
}

// The highest position in use: the bit width of the set of nonzero coefficients, with no jump
// (the orders of a data set's pairs vary at random). a, b, c and d are compared with 0 two at a
// time (!= holds for a NaN, as it does for one value); the bit width of `used` is the index of
// the highest set bit of 2 used + 1, which is never 0 and so needs no test.
inline int coefficientOrder(const TemperatureCoefficients& k) {
  const unsigned used =
      host::laneBits(k.ab != 0.0) | host::laneBits(k.cd != 0.0) << 2 | nonZero(k.e) << 4;
  return 31 ^ __builtin_clz(2 * used + 1);
}

// Which component of a pair the no-interaction flag belongs to.
enum class FlaggedComponent { First, Second };

// The arrays a model keeps its orders and flags in.
struct OrderArrays {
  host::PairArray parameters;  // pair vectors of seven values
  host::PairArray orders;      // one real per ordered pair
  host::ComponentArray flags;  // one real per component and data set
};

// Records the orders of all ordered pairs (i, j), i != j, of data set s and the flag of every
// component, walking the flagged component in the outer loop and its partners in the inner one.
// After the order of a pair is stored, `perPair(i, j, coefficients)` runs (the Wilson model's
// large-value checks): in the walk, not after it, so that every warning of the pair comes in
// loop order between the stores, as the model does it; a warning's gate may change any cell, so
// the walk keeps the definition's order. Where the flagged component is the first, the inner
// loop reaches the pair vectors at a stride of n: they are prefetched a few pairs ahead. Returns
// true when every order of the data set is 0.
template <class PerPair>
bool recordOrdersAndFlags(const OrderArrays& a, host::Index s, FlaggedComponent flagged,
                          PerPair&& perPair) {
  const host::Index n = a.parameters.components();
  bool allZero = true;
  for (host::Index c = 1; c <= n; ++c) {
    unsigned flag = 1;
    for (host::Index partner = 1; partner <= n; ++partner) {
      if (flagged == FlaggedComponent::First) {
        prefetchAhead(a.parameters, 1, 7, c, partner, s);
        prefetchAhead(a.orders, 1, 1, c, partner, s);
      }
      if (partner == c) continue;
      const host::Index i = flagged == FlaggedComponent::First ? c : partner;
      const host::Index j = flagged == FlaggedComponent::First ? partner : c;
      const TemperatureCoefficients k = temperatureCoefficients(a.parameters, i, j, s);
      const int order = coefficientOrder(k);
      a.orders(1, i, j, s) = static_cast<double>(order);
      flag &= unsigned{order == 0};
      allZero = allZero & (order == 0);
      perPair(i, j, k);
    }
    a.flags(c, s) = static_cast<double>(flag);
  }
  return allZero;
}

inline bool recordOrdersAndFlags(const OrderArrays& a, host::Index s, FlaggedComponent flagged) {
  return recordOrdersAndFlags(a, s, flagged,
                              [](host::Index, host::Index, const TemperatureCoefficients&) {});
}

}  // namespace vorax::pair_models
