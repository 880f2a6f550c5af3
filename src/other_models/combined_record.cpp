// Combined component record set-up.
//
// Assembles, for every data set and component, the model's sixty-value combined record from
// five source blocks of twelve values each, laid end to end with block 1 first, and clears the
// component's work cell.
//
// Reads  HOST_PLOC 1352 to 1356  source blocks 1 to 5, twelve values per component
// Writes HOST_PLOC 1351          combined record, sixty values per component
//        HOST_PLOC 1360          work cell of every component, set to eight zero bytes
// n and the missing-value marker are read once on entry.
//
// Special cases: a source value whose magnitude equals the marker is missing and is not copied,
// so that cell of the combined record keeps what the host had placed there. Every other value,
// a NaN included, is copied as its 8-byte pattern, so the record holds the source bit for bit.
// No warning is issued. Nothing is done when nset < 1 or n < 1.
#include <cmath>

#include "exports/routines.hpp"

namespace vorax {
namespace {

constexpr host::Index kBlocks = 5;
constexpr host::Index kBlockValues = 12;
constexpr host::Index kCombinedSlot = 1351;  // source block b is at slot 1351 + b
constexpr host::Index kWorkCellSlot = 1360;

host::ComponentRecordArray sourceBlock(host::Index b, host::Index n) {
  return host::ComponentRecordArray(host::parameterArray(kCombinedSlot + b), kBlockValues, n);
}

}  // namespace

void combinedRecordSetup(host::Index nset) {
  const host::Index n = host::components();
  const double marker = host::missingMarker();
  const host::ComponentRecordArray combined(host::parameterArray(kCombinedSlot),
                                            kBlocks * kBlockValues, n);
  const host::ComponentArray workCell(host::parameterArray(kWorkCellSlot), n);
  const host::ComponentRecordArray sources[kBlocks] = {sourceBlock(1, n), sourceBlock(2, n),
                                                       sourceBlock(3, n), sourceBlock(4, n),
                                                       sourceBlock(5, n)};

  for (host::Index s = 1; s <= nset; ++s) {
    for (host::Index i = 1; i <= n; ++i) {
      // Step 1: +0.0 is the all-zero pattern, so this is also the integer 0.
      workCell(i, s) = 0.0;

      // Step 2.
      for (host::Index b = 1; b <= kBlocks; ++b) {
        const host::ComponentRecordArray& source = sources[b - 1];
        for (host::Index m = 1; m <= kBlockValues; ++m) {
          const double v = source(m, i, s);
          if (std::fabs(v) != marker) {
            combined.setInteger(kBlockValues * (b - 1) + m, i, s, source.integer(m, i, s));
          }
        }
      }
    }
  }
}

}  // namespace vorax
