// The slots of the arrays of the two group-size routines with the alkyl-chain correction: one
// algorithm, two sets of slots. The library, its definition-order reference and the command
// line's routine table all take them from here.
#pragma once

#include <cstdint>

#include "vorax_layout.h"

namespace vorax::other_models {

struct ChainSlots {
  std::int64_t Q, q, R, r, T, X, N, K, l;
  std::int64_t atomicNumbers, atomCounts;  // the element lists
};

inline constexpr ChainSlots kChainSlotsPS{.Q = VORAX_GM11PS_GROUP_SURFACE_SLOT,
                                          .q = VORAX_GM11PS_SURFACE_SLOT,
                                          .R = VORAX_GM11PS_GROUP_VOLUME_SLOT,
                                          .r = VORAX_GM11PS_VOLUME_SLOT,
                                          .T = VORAX_GM11PS_TOTAL_COUNT_SLOT,
                                          .X = VORAX_GM11PS_FRACTIONS_SLOT,
                                          .N = VORAX_GM11PS_COUNTS_SLOT,
                                          .K = VORAX_GM11PS_CONSTANT_SLOT,
                                          .l = VORAX_GM11PS_L_SLOT,
                                          .atomicNumbers = VORAX_GM11PS_ATOMIC_NUMBERS_SLOT,
                                          .atomCounts = VORAX_GM11PS_ATOM_COUNTS_SLOT};
inline constexpr ChainSlots kChainSlotsVT{.Q = VORAX_GM11VT_GROUP_SURFACE_SLOT,
                                          .q = VORAX_GM11VT_SURFACE_SLOT,
                                          .R = VORAX_GM11VT_GROUP_VOLUME_SLOT,
                                          .r = VORAX_GM11VT_VOLUME_SLOT,
                                          .T = VORAX_GM11VT_TOTAL_COUNT_SLOT,
                                          .X = VORAX_GM11VT_FRACTIONS_SLOT,
                                          .N = VORAX_GM11VT_COUNTS_SLOT,
                                          .K = VORAX_GM11VT_CONSTANT_SLOT,
                                          .l = VORAX_GM11VT_L_SLOT,
                                          .atomicNumbers = VORAX_GM11VT_ATOMIC_NUMBERS_SLOT,
                                          .atomCounts = VORAX_GM11VT_ATOM_COUNTS_SLOT};

}  // namespace vorax::other_models
