// Ten-value pair vector completion.
//
// Completes the ten-value pair vectors of the model's pair parameter for every data set: where a
// value is non-zero for one direction of a component pair (i, j), i < j, and zero for the other,
// the zero side receives the non-zero one, negated for values 3, 4, 7 and 8 (antisymmetric
// quantities) and unchanged for the others.
//
// Reads and writes VORAX_GM20I_PARAMETERS  pair parameter, ten values per ordered pair (i, j) and
//                                         data set
// n is read once on entry. Diagonal pairs (i, i) are never read or written.
//
// Special cases: values given on both sides stay as they are, even when they disagree; no
// warning is issued. The zero test is an exact comparison with 0.0, so -0.0 is zero and a NaN
// is not. Values travel as their 8-byte patterns: a copied value is the source cell bit for bit
// (a signalling NaN stays signalling), and a negated one differs from it in the sign bit only
// (a NaN keeps its payload with the sign inverted). Nothing is done when nset < 1 or n < 2.
#include <bit>
#include <cstdint>

#include "exports/routines.hpp"
#include "pair_models/pair_sweep.hpp"

namespace vorax {
namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The sign rule: values 3, 4, 7 and 8 change sign from one direction of a pair to the other.
constexpr bool antisymmetric(host::Index m) { return m == 3 || m == 4 || m == 7 || m == 8; }

// The bits a value's copy for the other direction differs in: the sign bit where the sign rule
// negates it. Negating on the bit pattern leaves a NaN's payload as it is.
constexpr std::uint64_t signFlip(host::Index m) { return antisymmetric(m) ? kSignBit : 0; }

// A zero of either sign: every bit but the sign bit clear. A NaN is never zero.
constexpr bool isZero(std::uint64_t bits) { return (bits << 1) == 0; }

// All ones when `condition` holds, else all zeros.
constexpr std::uint64_t mask(bool condition) { return std::uint64_t{0} - std::uint64_t{condition}; }

}  // namespace

void pairVectorCompletion(host::Index nset) {
  const host::Index n = host::components();
  const host::Array cells = host::parameterArray(VORAX_GM20I_PARAMETERS_SLOT);
  const host::PairArray G(cells, VORAX_GM20I_PARAMETERS_CELLS, n);

  // No service is called and every pair reads and writes only its own two pair vectors, so the
  // pairs are taken in blocks of rows, column by column (pair_sweep.hpp): both sides then come
  // in address order. Each value still settles as in the definition's walk.
  for (host::Index s = 1; s <= nset; ++s) {
    pair_models::forEachPairInBlocks(n, [&](host::Index i, host::Index j) {
      pair_models::prefetchBothSidesAhead(G, 1, VORAX_GM20I_PARAMETERS_CELLS, i, j, s);
#pragma GCC unroll 10
      for (host::Index m = 1; m <= VORAX_GM20I_PARAMETERS_CELLS; ++m) {
        const host::Index ij = G.element(m, i, j, s);
        const host::Index ji = G.element(m, j, i, s);
        const auto a = static_cast<std::uint64_t>(cells.integer(ij));
        const auto b = static_cast<std::uint64_t>(cells.integer(ji));
        // Steps 1 and 2: only a one-sided value is carried over; step 3 leaves the rest. The
        // choice is made on the bit patterns with masks, not branches (the cases come mixed at
        // random), and both cells are stored, an unchanged one with the bits it holds.
        const bool aZero = isZero(a);
        const bool bZero = isZero(b);
        const std::uint64_t fillA = mask(aZero & !bZero);
        const std::uint64_t fillB = mask(bZero & !aZero);
        cells.setInteger(ij, static_cast<std::int64_t>((a & ~fillA) | ((b ^ signFlip(m)) & fillA)));
        cells.setInteger(ji, static_cast<std::int64_t>((b & ~fillB) | ((a ^ signFlip(m)) & fillB)));
      }
    });
  }
}

}  // namespace vorax
