// Two values side by side: comparisons, selections and masks on host::RealPair.
//
// Element-wise arithmetic on a pair is the same IEEE 754 arithmetic as on each value alone (on
// x86-64 one SSE2 instruction works both lanes, and SSE2 is part of the baseline the library is
// built for), so a computation made on a pair gives each lane's result bit for bit. A comparison
// of two pairs gives a mask per lane: all ones where it holds, zeros where it does not (and where
// either value is a NaN, except for !=, which holds there).
#pragma once

#include <bit>
#include <cstdint>

#include "host/cells.hpp"

namespace vorax::host {

// The mask a comparison of two pairs gives.
using LaneMask = decltype(RealPair{} < RealPair{});

// The lanes of a mask as bits: lane 0 in bit 0, lane 1 in bit 1.
inline unsigned laneBits(LaneMask m) {
#if defined(__SSE2__)
  return static_cast<unsigned>(__builtin_ia32_movmskpd(std::bit_cast<RealPair>(m)));
#else
  return static_cast<unsigned>((m[0] & 1) | (m[1] & 2));
#endif
}

// The bit patterns of a pair's two values.
using PatternPair = std::uint64_t __attribute__((vector_size(16)));

inline PatternPair patterns(RealPair x) { return std::bit_cast<PatternPair>(x); }
inline RealPair fromPatterns(PatternPair p) { return std::bit_cast<RealPair>(p); }

// The masks of comparisons combined lane by lane, as bit patterns: the compiler keeps these in the
// vector registers, where on comparison masks themselves it may test each lane on its own.
inline PatternPair mask(LaneMask m) { return std::bit_cast<PatternPair>(m); }
inline unsigned laneBits(PatternPair m) { return laneBits(std::bit_cast<LaneMask>(m)); }

// Both lanes of a pair: x's lane 0, or x's lane 1, in both.
inline RealPair both0(RealPair x) { return __builtin_shufflevector(x, x, 0, 0); }
inline RealPair both1(RealPair x) { return __builtin_shufflevector(x, x, 1, 1); }
inline RealPair both(double x) { return RealPair{x, x}; }

// Lane by lane, x where the mask is set and y where it is not, on the bit patterns: a selection
// without a jump.
inline RealPair select(LaneMask m, RealPair x, RealPair y) {
  const PatternPair bits = std::bit_cast<PatternPair>(m);
  return fromPatterns((patterns(x) & bits) | (patterns(y) & ~bits));
}

// Lane by lane, x where the mask is set and +0 where it is not.
inline RealPair keep(LaneMask m, RealPair x) { return fromPatterns(patterns(x) & mask(m)); }

// Lane by lane, |x|: the sign bit cleared.
inline RealPair magnitude(RealPair x) {
  constexpr std::uint64_t kNoSign = 0x7fffffffffffffff;
  return fromPatterns(patterns(x) & PatternPair{kNoSign, kNoSign});
}

// Whether the mask is set in either lane.
inline bool anyLane(LaneMask m) { return laneBits(m) != 0; }

}  // namespace vorax::host
