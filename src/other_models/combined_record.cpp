// Combined component record set-up.
//
// Assembles, for every data set and component, the model's sixty-value combined record from
// five source blocks of twelve values each, laid end to end with block 1 first, and clears the
// component's work cell.
//
// Reads  VORAX_CSMOSI_BLOCK1 to _BLOCK5  source blocks 1 to 5, twelve values per component
// Writes VORAX_CSMOSI_COMBINED           combined record, sixty values per component
//        VORAX_CSMOSI_WORK_CELL          work cell of every component, set to eight zero bytes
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

constexpr host::Index kBlocks = VORAX_CSMOSI_BLOCKS;
constexpr host::Index kBlockValues = VORAX_CSMOSI_BLOCK1_CELLS;
constexpr host::Index kBlockSlots[kBlocks] = {VORAX_CSMOSI_BLOCK1_SLOT, VORAX_CSMOSI_BLOCK2_SLOT,
                                              VORAX_CSMOSI_BLOCK3_SLOT, VORAX_CSMOSI_BLOCK4_SLOT,
                                              VORAX_CSMOSI_BLOCK5_SLOT};
static_assert(VORAX_CSMOSI_BLOCK2_CELLS == kBlockValues &&
              VORAX_CSMOSI_BLOCK3_CELLS == kBlockValues &&
              VORAX_CSMOSI_BLOCK4_CELLS == kBlockValues &&
              VORAX_CSMOSI_BLOCK5_CELLS == kBlockValues);
static_assert(VORAX_CSMOSI_COMBINED_CELLS == kBlocks * kBlockValues,
              "the combined record is the five blocks end to end");

host::ComponentRecordArray sourceBlock(host::Index b, host::Index n) {
  return host::ComponentRecordArray(host::parameterArray(kBlockSlots[b - 1]), kBlockValues, n);
}

}  // namespace

void combinedRecordSetup(host::Index nset) {
  const host::Index n = host::components();
  const double marker = host::missingMarker();
  const host::ComponentRecordArray combined(host::parameterArray(VORAX_CSMOSI_COMBINED_SLOT),
                                            VORAX_CSMOSI_COMBINED_CELLS, n);
  const host::ComponentArray workCell(host::parameterArray(VORAX_CSMOSI_WORK_CELL_SLOT), n);
  const host::ComponentRecordArray sources[kBlocks] = {sourceBlock(1, n), sourceBlock(2, n),
                                                       sourceBlock(3, n), sourceBlock(4, n),
                                                       sourceBlock(5, n)};

  for (host::Index s = 1; s <= nset; ++s) {
    for (host::Index i = 1; i <= n; ++i) {
      // Step 1: +0.0 is the all-zero pattern, so this is also the integer 0.
      workCell(i, s) = 0.0;

      // Step 2: every source value that is not missing, bit for bit into its place.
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
