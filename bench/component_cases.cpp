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
  const Block combined = placeRecords(1351, 60, c.n, c.nset, [](Index m, Index i, Index s) {
    return -unit(hash(1351, s, i, static_cast<std::uint64_t>(m)));
  });
  for (Index b = 1; b <= 5; ++b) {
    const Block source = placeRecords(1351 + b, 12, c.n, c.nset, [b](Index m, Index i, Index s) {
      const std::uint64_t h =
          hash(1351 + static_cast<std::uint64_t>(b), s, i, static_cast<std::uint64_t>(m));
      const int pc = percent(h);
      return pc < 5 ? kMarker : pc < 7 ? -kMarker : unit(hash(h));
    });
    p.touches(source, Access::Read);
  }
  const Block work = placeComponentValues(1360, c.n, c.nset, [](Index, Index) { return 1.0; });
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

// The slots of one group-contribution routine; 0 where the routine has no such array.
struct GroupSlots {
  Index R, Q, r, rPower, q, X, T, N;
  std::array<Index, 3> logarithms;  // written when r (and q) are usable
  Index K, l;                       // the chain-corrected routines' l and constant
  bool elementLists;
};

void groupSizes(Problem& p, const Case& c, const GroupSlots& slots,
                void (*routine)(const int64_t*)) {
  const Index n = c.n;
  const Index groups = c.groups;
  vorax::refhost::setComponentCount(n);
  vorax::refhost::setGroupCount(groups);
  vorax::refhost::setMarker(kMarker);
  auto perDataSetAndGroup = [&](Index slot, int which) {
    return placeRecords(slot, groups, 1, c.nset,
                        [which](Index k, Index, Index s) { return groupParameter(which, k, s); });
  };
  auto perComponent = [&](Index slot) {
    return placeComponentValues(slot, n, c.nset, [](Index, Index) { return -1.0; });
  };
  const Block R = perDataSetAndGroup(slots.R, 0);
  p.touches(R, Access::Read);
  if (slots.Q != 0) p.touches(perDataSetAndGroup(slots.Q, 1), Access::Read);
  const Block N = placeRecords(slots.N, groups, n, c.nset, [groups](Index k, Index i, Index s) {
    return groupCount(k, i, s, groups);
  });
  p.changesInPlace(N);
  p.touches(N, Access::Read);
  p.touches(place(slots.X, static_cast<std::size_t>(n * groups * c.nset)), Access::Write);
  for (Index slot : {slots.r, slots.rPower, slots.q, slots.T, slots.K, slots.l}) {
    if (slot != 0) p.touches(perComponent(slot), Access::Write);
  }
  for (Index slot : slots.logarithms) {
    if (slot != 0) p.touches(perComponent(slot), Access::Write);
  }
  if (slots.elementLists) {
    for (int which = 0; which < 2; ++which) {
      const Block list =
          placeRecords(which == 0 ? 3 : 308, 10, n, c.nset,
                       [which](Index e, Index i, Index s) { return element(which, e, i, s); });
      p.touches(list, Access::Read);
    }
  }
  p.call = [nset = c.nset, routine] { routine(&nset); };
}

constexpr GroupSlots kChainPS{530, 528, 531, 0, 529, 533, 532, 534, {0, 0, 0}, 535, 536, true};
constexpr GroupSlots kChainVT{1561, 1559, 1562,      0,    1560, 1564,
                              1563, 1565, {0, 0, 0}, 1566, 1567, true};
constexpr GroupSlots kExponentG{495, 496, 497,  498, 499, 500, 501, 502, {504, 505, 506},
                                0,   0,   false};
constexpr GroupSlots kExponentL{484, 0, 486, 0, 0, 488, 489, 490, {492, 0, 0}, 0, 0, false};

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
