// Combined component record set-up (VORAX_CSMOSI): a sixty-value record per component from five
// source blocks of twelve.
#include "models/arrays.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {

RoutineSpec combinedRecord() {
  RoutineSpec r{.name = "VORAX_CSMOSI",
                .code = "CSMOSI",
                .title = "combined component record set-up",
                .section = "combined_record",
                .call = Call::Nset,
                .parFetch = false,
                .arrays = {}};
  r.arrays.push_back(ArraySpec{.slot = VORAX_CSMOSI_COMBINED_SLOT,
                               .title = "combined record",
                               .layout = Layout::Record,
                               .width = VORAX_CSMOSI_COMBINED_CELLS,
                               .role = Role::Updated,
                               .source = {"components", "combined_record"},
                               .show = Show::Always,
                               .rowChunk = 12});
  static const std::string_view kBlocks[] = {"block1", "block2", "block3", "block4", "block5"};
  static const Index kBlockSlots[] = {VORAX_CSMOSI_BLOCK1_SLOT, VORAX_CSMOSI_BLOCK2_SLOT,
                                      VORAX_CSMOSI_BLOCK3_SLOT, VORAX_CSMOSI_BLOCK4_SLOT,
                                      VORAX_CSMOSI_BLOCK5_SLOT};
  static const int kBlockCells[] = {VORAX_CSMOSI_BLOCK1_CELLS, VORAX_CSMOSI_BLOCK2_CELLS,
                                    VORAX_CSMOSI_BLOCK3_CELLS, VORAX_CSMOSI_BLOCK4_CELLS,
                                    VORAX_CSMOSI_BLOCK5_CELLS};
  static const std::string_view kTitles[] = {"source block 1", "source block 2", "source block 3",
                                             "source block 4", "source block 5"};
  for (int b = 0; b < 5; ++b) {
    r.arrays.push_back(ArraySpec{.slot = kBlockSlots[b],
                                 .title = kTitles[b],
                                 .layout = Layout::Record,
                                 .width = kBlockCells[b],
                                 .fill = Fill::Marker,
                                 .source = {"components", kBlocks[b]},
                                 .markerAware = true});
  }
  r.arrays.push_back(single(VORAX_CSMOSI_WORK_CELL_SLOT, "work cell", Layout::Component,
                            Role::Updated, Fill::Zero, {"components", "work_cell"}, false,
                            Show::Always));
  return r;
}

}  // namespace vorax::cli::models
