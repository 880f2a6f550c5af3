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

#include "reference/reference.hpp"

namespace vorax::reference {
namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The sign rule: values 3, 4, 7 and 8 change sign from one direction of a pair to the other.
bool antisymmetric(host::Index m) { return m == 3 || m == 4 || m == 7 || m == 8; }

bool isZero(std::int64_t cell) { return std::bit_cast<double>(cell) == 0.0; }

// The value the other direction receives, formed on the bit pattern so that no arithmetic can
// quiet or rewrite a NaN.
std::int64_t completed(host::Index m, std::int64_t given) {
  if (!antisymmetric(m)) return given;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(given) ^ kSignBit);
}

}  // namespace

void pairVectorCompletion(host::Index nset) {
  const host::Index n = host::components();
  const host::Array cells = host::parameterArray(VORAX_GM20I_PARAMETERS_SLOT);
  const host::PairArray G(cells, VORAX_GM20I_PARAMETERS_CELLS, n);

  for (host::Index s = 1; s <= nset; ++s) {
    for (host::Index i = 1; i < n; ++i) {
      for (host::Index j = i + 1; j <= n; ++j) {
        for (host::Index m = 1; m <= VORAX_GM20I_PARAMETERS_CELLS; ++m) {
          const host::Index ij = G.element(m, i, j, s);
          const host::Index ji = G.element(m, j, i, s);
          const std::int64_t a = cells.integer(ij);
          const std::int64_t b = cells.integer(ji);
          // Steps 1 and 2: only a one-sided value is carried over; step 3 leaves the rest.
          if (isZero(a) && !isZero(b)) {
            cells.setInteger(ij, completed(m, b));
          } else if (!isZero(a) && isZero(b)) {
            cells.setInteger(ji, completed(m, a));
          }
        }
      }
    }
  }
}

}  // namespace vorax::reference
