// Problems for the routines whose data is per component: the combined record and the
// group-contribution set-ups.
#include <array>

#include "cases.hpp"
#include "layout.hpp"

namespace vbench {
namespace {

using vorax::refhost::place;

// Combined record: five source blocks of twelve values; 5 % of the source values are the
// marker and 2 % its negation (not copied).
void combinedRecord(Problem& p, const Case& c) {
  vorax::refhost::setComponentCount(c.n);
  vorax::refhost::setMarker(kMarker);
  // Values hashed with the combined record's slot as the seed, block b's with that seed + b.
  constexpr std::uint64_t kSeed = VORAX_CSMOSI_COMBINED_SLOT;
  const Block combined = placeComponentRecords(
      VORAX_ARRAY(CSMOSI_COMBINED), c.n, c.nset, [](Index m, Index i, Index s) {
        return -unit(hash(kSeed, s, i, static_cast<std::uint64_t>(m)));
      });
  constexpr vorax_array kBlocks[VORAX_CSMOSI_BLOCKS] = {
      VORAX_ARRAY(CSMOSI_BLOCK1), VORAX_ARRAY(CSMOSI_BLOCK2), VORAX_ARRAY(CSMOSI_BLOCK3),
      VORAX_ARRAY(CSMOSI_BLOCK4), VORAX_ARRAY(CSMOSI_BLOCK5)};
  for (Index b = 1; b <= VORAX_CSMOSI_BLOCKS; ++b) {
    const Block source =
        placeComponentRecords(kBlocks[b - 1], c.n, c.nset, [b](Index m, Index i, Index s) {
          const std::uint64_t h =
              hash(kSeed + static_cast<std::uint64_t>(b), s, i, static_cast<std::uint64_t>(m));
          const int pc = percent(h);
          return pc < 5 ? kMarker : pc < 7 ? -kMarker : unit(hash(h));
        });
    p.touches(source, Access::Read);
  }
  const Block work = placeComponentValues(VORAX_ARRAY(CSMOSI_WORK_CELL), c.n, c.nset,
                                          [](Index, Index) { return 1.0; });
  p.touches(combined, Access::Write);
  p.touches(work, Access::Write);
  p.call = [nset = c.nset] { VORAX_CSMOSI(&nset); };
}

// The published UNIFAC volumes and surfaces of CH3, CH2, CH and C: groups 1 to 4 of every
// problem, so the alkyl-chain correction has chains to find.
constexpr std::array<double, 4> kAlkylVolume = {0.9011, 0.6744, 0.4469, 0.2195};
constexpr std::array<double, 4> kAlkylSurface = {0.848, 0.540, 0.228, 0.0};

// Group volume (which = 0) or surface (which = 1) parameter of group k: the alkyl groups first,
// then arbitrary groups; group 6's surface and group 7's volume are missing.
double groupParameter(int which, Index k, Index s) {
  if (k <= 4) return which == 0 ? kAlkylVolume[k - 1] : kAlkylSurface[k - 1];
  if (which == 1 && k == 6) return kMarker;
  if (which == 0 && k == 7) return kMarker;
  return 0.3 + 1.2 * unit(hash(11, static_cast<std::uint64_t>(which), s, k));
}

// Group count of group k in component i of data set s: 70 % of the components have an alkyl
// chain (one or two CH3, up to ten CH2, at most one CH), and about three other groups each;
// 1 % of the counts given are the marker (reset to 0 by the routine).
double groupCount(Index k, Index i, Index s, Index groups) {
  const std::uint64_t hc = hash(12, s, i);
  const bool alkyl = percent(hc) < 70;
  const std::uint64_t h = hash(hc, k);
  double count = 0;
  if (k <= 4) {
    if (alkyl) count = k == 1 ? 1 + h % 2 : k == 2 ? h % 11 : k == 3 ? h % 2 : 0;
  } else {
    const Index others = groups - 4;
    if (h % static_cast<std::uint64_t>(others) < 3) count = 1 + h % 3;
  }
  if (count != 0 && percent(hash(h, 1)) < 1) return kMarker;
  return count;
}

// Element list entry e of component i of data set s (which = 0: atomic number, 1: atoms):
// carbon, hydrogen and, for half the components, oxygen; 5 % of the components have no list.
double element(int which, Index e, Index i, Index s) {
  const std::uint64_t h = hash(13, s, i);
  if (percent(h) < 5 || e > 3) return 0;
  const double nC = 2 + static_cast<double>(h % 20);
  const double nO = static_cast<double>((h >> 8) % 2);
  if (e == 3 && nO == 0) return 0;
  if (which == 0) return e == 1 ? 6 : e == 2 ? 1 : 8;
  return e == 1 ? nC : e == 2 ? 2 * nC + 2 : nO;
}

// The arrays of one group-contribution routine; slot 0 where the routine has no such array.
struct GroupArrays {
  vorax_array R, Q, r, rPower, q, X, T, N;
  vorax_array logarithms[3];  // written when r (and q) are usable
  vorax_array K, l;           // the chain-corrected routines' l and constant
  bool elementLists;
};
constexpr vorax_array kNone = {0, 0, 0};

void groupSizes(Problem& p, const Case& c, const GroupArrays& arrays,
                void (*routine)(const int64_t*)) {
  const Index n = c.n;
  const Index groups = c.groups;
  vorax::refhost::setComponentCount(n);
  vorax::refhost::setGroupCount(groups);
  vorax::refhost::setMarker(kMarker);
  auto perDataSetAndGroup = [&](const vorax_array& a, int which) {
    return placeGroupValues(a, groups, c.nset,
                            [which](Index k, Index s) { return groupParameter(which, k, s); });
  };
  auto perComponent = [&](const vorax_array& a) {
    return placeComponentValues(a, n, c.nset, [](Index, Index) { return -1.0; });
  };
  const Block R = perDataSetAndGroup(arrays.R, 0);
  p.touches(R, Access::Read);
  if (arrays.Q.slot != 0) p.touches(perDataSetAndGroup(arrays.Q, 1), Access::Read);
  const Block N = placeComponentGroupValues(
      arrays.N, groups, n, c.nset,
      [groups](Index k, Index i, Index s) { return groupCount(k, i, s, groups); });
  p.changesInPlace(N);
  p.touches(N, Access::Read);
  p.touches(vorax::refhost::place(arrays.X, {.n = n, .nset = c.nset, .groups = groups}),
            Access::Write);
  for (const vorax_array& a : {arrays.r, arrays.rPower, arrays.q, arrays.T, arrays.K, arrays.l}) {
    if (a.slot != 0) p.touches(perComponent(a), Access::Write);
  }
  for (const vorax_array& a : arrays.logarithms) {
    if (a.slot != 0) p.touches(perComponent(a), Access::Write);
  }
  if (arrays.elementLists) {
    // The element lists are the same arrays for both chain-corrected routines.
    constexpr vorax_array kLists[2] = {VORAX_ARRAY(GM11PS_ATOMIC_NUMBERS),
                                       VORAX_ARRAY(GM11PS_ATOM_COUNTS)};
    for (int which = 0; which < 2; ++which) {
      const Block list = placeComponentRecords(
          kLists[which], n, c.nset,
          [which](Index e, Index i, Index s) { return element(which, e, i, s); });
      p.touches(list, Access::Read);
    }
  }
  p.call = [nset = c.nset, routine] { routine(&nset); };
}

#define VORAX_CHAIN_ARRAYS(routine)                                                           \
  GroupArrays {                                                                               \
    .R = VORAX_ARRAY(routine##_GROUP_VOLUME), .Q = VORAX_ARRAY(routine##_GROUP_SURFACE),      \
    .r = VORAX_ARRAY(routine##_VOLUME), .rPower = kNone, .q = VORAX_ARRAY(routine##_SURFACE), \
    .X = VORAX_ARRAY(routine##_FRACTIONS), .T = VORAX_ARRAY(routine##_TOTAL_COUNT),           \
    .N = VORAX_ARRAY(routine##_COUNTS), .logarithms = {kNone, kNone, kNone},                  \
    .K = VORAX_ARRAY(routine##_CONSTANT), .l = VORAX_ARRAY(routine##_L), .elementLists = true \
  }
constexpr GroupArrays kChainPS = VORAX_CHAIN_ARRAYS(GM11PS);
constexpr GroupArrays kChainVT = VORAX_CHAIN_ARRAYS(GM11VT);
#undef VORAX_CHAIN_ARRAYS
constexpr GroupArrays kExponentG{
    .R = VORAX_ARRAY(GM13G_GROUP_VOLUME),
    .Q = VORAX_ARRAY(GM13G_GROUP_SURFACE),
    .r = VORAX_ARRAY(GM13G_VOLUME),
    .rPower = VORAX_ARRAY(GM13G_VOLUME_POWER),
    .q = VORAX_ARRAY(GM13G_SURFACE),
    .X = VORAX_ARRAY(GM13G_FRACTIONS),
    .T = VORAX_ARRAY(GM13G_TOTAL_COUNT),
    .N = VORAX_ARRAY(GM13G_COUNTS),
    .logarithms = {VORAX_ARRAY(GM13G_LN_VOLUME), VORAX_ARRAY(GM13G_EXPONENT_LN_VOLUME),
                   VORAX_ARRAY(GM13G_LN_SURFACE)},
    .K = kNone,
    .l = kNone,
    .elementLists = false};
constexpr GroupArrays kExponentL{.R = VORAX_ARRAY(GM13L_GROUP_VOLUME),
                                 .Q = kNone,
                                 .r = VORAX_ARRAY(GM13L_VOLUME_POWER),
                                 .rPower = kNone,
                                 .q = kNone,
                                 .X = VORAX_ARRAY(GM13L_FRACTIONS),
                                 .T = VORAX_ARRAY(GM13L_TOTAL_COUNT),
                                 .N = VORAX_ARRAY(GM13L_COUNTS),
                                 .logarithms = {VORAX_ARRAY(GM13L_LN_VOLUME_POWER), kNone, kNone},
                                 .K = kNone,
                                 .l = kNone,
                                 .elementLists = false};

}  // namespace

const std::vector<RoutineCases>& componentRoutines() {
  static const std::vector<RoutineCases> routines = {
      {"CSMOSI_CombinedRecord", combinedRecord, Shape::RecordsWithDataSets, false},
      {"GM11PS_GroupSizesChain",
       [](Problem& p, const Case& c) { groupSizes(p, c, kChainPS, VORAX_GM11PS); },
       Shape::GroupsWithDataSets, false},
      {"GM11VT_GroupSizesChain",
       [](Problem& p, const Case& c) { groupSizes(p, c, kChainVT, VORAX_GM11VT); },
       Shape::GroupsWithDataSets, false},
      {"GM13G_GroupSizesExponent",
       [](Problem& p, const Case& c) { groupSizes(p, c, kExponentG, VORAX_GM13G); },
       Shape::GroupsWithDataSets, false},
      {"GM13L_GroupSizesExponent",
       [](Problem& p, const Case& c) { groupSizes(p, c, kExponentL, VORAX_GM13L); },
       Shape::GroupsWithDataSets, false},
  };
  return routines;
}

}  // namespace vbench
