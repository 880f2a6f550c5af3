// The routine table against the public layout header: every array the tool places has the slot,
// the cells per entry and the shape a host places it by, so that a width or a layout written in
// a model's file can never drift from vorax_layout.h.
#include "models/table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/layout.hpp"
#include "vorax_layout.h"

namespace vorax::cli {
namespace {

struct LayoutEntry {
  const char* name;
  std::int64_t slot, cells, shape;
};
const LayoutEntry kLayouts[] = {
#include "vorax_layouts.inc"
};

// The header's arrays of one routine ("GM15_PARAMETERS" for the code "GM15") at a slot.
std::vector<const LayoutEntry*> entriesAt(std::string_view code, Index slot) {
  std::vector<const LayoutEntry*> found;
  for (const LayoutEntry& e : kLayouts) {
    const std::string_view name = e.name;
    if (name.size() > code.size() && name.substr(0, code.size()) == code &&
        name[code.size()] == '_' && e.slot == slot) {
      found.push_back(&e);
    }
  }
  return found;
}

TEST(RoutineTable, EveryArrayIsLaidOutAsTheLayoutHeaderSays) {
  // Sizes at which every term of every shape differs: n components, NG groups, data sets.
  const Dims dims{.n = 3, .nset = 2, .groups = 5};
  for (const RoutineSpec& r : routineTable()) {
    for (const ArraySpec& a : r.arrays) {
      SCOPED_TRACE(std::string(r.name) + ": " + std::string(a.title));
      if (a.layout == Layout::TauPair) {
        // The tau array is passed by reference, for one data set, and has no slot.
        EXPECT_EQ(cellCount(a, dims), vorax_array_cells(VORAX_AGTAUIJ_TAU_SHAPE,
                                                        VORAX_AGTAUIJ_TAU_CELLS, dims.n, 0, 1));
        continue;
      }
      const std::vector<const LayoutEntry*> found = entriesAt(r.code, a.slot);
      ASSERT_EQ(found.size(), 1u) << "one array of the header at slot " << a.slot;
      const LayoutEntry& e = *found.front();
      EXPECT_EQ(cellCount(a, dims),
                vorax_array_cells(e.shape, e.cells, dims.n, dims.groups, dims.nset))
          << e.name;
    }
  }
}

}  // namespace
}  // namespace vorax::cli
