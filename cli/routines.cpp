// The routine table. Slots, layouts and value names are those of the routines' own definitions;
// a value the definition does not name is called by its number ("v4"), never given a meaning.
#include "routines.hpp"

namespace vorax::cli {
namespace {

using L = Layout;
using R = Role;
using F = Fill;
using S = Show;

const std::vector<std::string_view> kWilsonValues = {"a", "b", "c", "d", "tlower", "tupper", "e"};
// UNIQUAC reads values 1 to 4 and 7 as the coefficients a, b, c, d and e; 5 and 6 are not read.
const std::vector<std::string_view> kUniquacValues = {"a", "b", "c", "d", "v5", "v6", "e"};
const std::vector<std::string_view> kNrtlValues = {"v1", "v2", "alpha", "v4",
                                                   "v5", "v6", "v7",    "v8"};

std::vector<std::string_view> numbered(int count) {
  static const std::string_view kNames[] = {"v1", "v2", "v3", "v4", "v5",
                                            "v6", "v7", "v8", "v9", "v10"};
  return {kNames, kNames + count};
}

std::vector<int> upTo(int count) {
  std::vector<int> values;
  for (int v = 1; v <= count; ++v) values.push_back(v);
  return values;
}

// A one-value array (component, group or V = 1 pair array).
ArraySpec single(Index slot, std::string_view title, Layout layout, Role role, Fill fill,
                 Source source, bool markerAware, Show show) {
  return ArraySpec{slot, title,  layout,      1,    {title}, role,
                   fill, source, markerAware, show, {1},     true};
}

// A pair array a problem file gives as pair vectors of `width` values.
ArraySpec pairVectors(Index slot, std::string_view title, int width,
                      std::vector<std::string_view> names, Role role, Show show,
                      std::vector<int> shownValues, bool diagonal,
                      std::vector<ValueDefault> valueDefaults = {}) {
  return ArraySpec{slot,          title, L::Pair, width,       names,    role,         F::Zero,
                   {"pairs", ""}, false, show,    shownValues, diagonal, valueDefaults};
}

// A pair array the routine writes and the report always shows.
ArraySpec pairResult(Index slot, std::string_view title, int width,
                     std::vector<std::string_view> names, std::vector<int> shownValues,
                     bool diagonal) {
  return ArraySpec{slot,    title, L::Pair, width,     names,       R::Result,
                   F::Zero, {},    false,   S::Always, shownValues, diagonal};
}

// The group-contribution routines share one algorithm per family and differ in their slots.
struct ChainSlots {
  Index Q, q, R, r, T, X, N, K, l;
};

std::vector<ArraySpec> chainArrays(const ChainSlots& s) {
  return {
      single(s.R, "R", L::Group, R::Read, F::Marker, {"groups", "R"}, true, S::Never),
      single(s.Q, "Q", L::Group, R::Read, F::Marker, {"groups", "Q"}, true, S::Never),
      single(s.r, "r", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.q, "q", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.T, "total group count", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.l, "l", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.K, "combinatorial constant", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.X, "group fraction", L::ComponentGroup, R::Result, F::Zero, {}, false, S::Always),
      single(s.N, "group count", L::ComponentGroup, R::Updated, F::Zero, {"components", "groups"},
             true, S::WhenChanged),
      single(3, "atomic number", L::ElementList, R::Read, F::Zero, {"components", "elements", 0},
             false, S::Never),
      single(308, "number of atoms", L::ElementList, R::Read, F::Zero,
             {"components", "elements", 1}, false, S::Never),
  };
}

std::vector<RoutineSpec> makeTable() {
  std::vector<RoutineSpec> t;

  t.push_back(
      {"VORAX_GM15",
       "GM15",
       "NRTL set-up",
       "nrtl",
       Call::Nset,
       false,
       {pairVectors(481, "NRTL parameters", 8, kNrtlValues, R::Updated, S::Always, {3, 4}, false,
                    // A non-randomness factor that was not given holds 0.3.
                    {{3, 0.3}})}});

  t.push_back(
      {"VORAX_GM03I",
       "GM03I",
       "Wilson set-up",
       "wilson",
       Call::Nset,
       false,
       {pairVectors(480, "Wilson parameters", 7, kWilsonValues, R::Read, S::Never, {}, true),
        pairResult(664, "coefficient order", 1, {"order"}, {1}, false),
        single(765, "no-interaction flag", L::Component, R::Result, F::Zero, {}, false,
               S::Always)}});

  t.push_back(
      {"VORAX_GM07",
       "GM07",
       "UNIQUAC set-up",
       "uniquac",
       Call::Nset,
       false,
       {single(232, "r", L::Component, R::Read, F::Marker, {"components", "r"}, true, S::Always),
        single(230, "q", L::Component, R::Read, F::Marker, {"components", "q"}, true, S::Always),
        single(231, "q'", L::Component, R::Updated, F::Marker, {"components", "q_prime"}, true,
               S::Always),
        single(229, "l", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(227, "UNIQUAC constant", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(766, "no-interaction flag", L::Component, R::Result, F::Zero, {}, false, S::Always),
        pairVectors(482, "UNIQUAC parameters", 7, kUniquacValues, R::Read, S::Never, {}, true),
        pairResult(667, "coefficient order", 1, {"order"}, {1}, false)}});

  t.push_back({"VORAX_GM041",
               "GM041",
               "Van Laar set-up",
               "van_laar",
               Call::Nset,
               false,
               {pairVectors(483, "Van Laar parameters", 6, numbered(6), R::Updated, S::Always,
                            {3, 4}, false)}});

  t.push_back(
      {"VORAX_GM23I",
       "GM23I",
       "GMWIPB working copy",
       "gmwipb",
       Call::Nset,
       false,
       {pairVectors(238, "GMWIPB source array", 3, numbered(3), R::Read, S::Never, {}, true),
        single(241, "component flag", L::Component, R::Read, F::Zero,
               {"components", "component_flag"}, false, S::Always),
        pairResult(242, "GMWIPB working array", 3, numbered(3), upTo(3), true)}});

  t.push_back({"VORAX_GM02",
               "GM02",
               "pair product matrix set-up",
               "gmshxl",
               Call::Nset,
               true,
               {single(211, "first factor", L::Component, R::Updated, F::Marker,
                       {"components", "first_factor"}, true, S::Always),
                single(51, "second factor", L::Component, R::Read, F::Marker,
                       {"components", "second_factor"}, true, S::Always),
                single(710, "alternative second factor", L::Component, R::Read, F::Marker,
                       {"components", "alternative_second_factor"}, true, S::Always),
                single(452, "fill multiplier", L::Component, R::Read, F::Marker,
                       {"components", "fill_multiplier"}, true, S::Always),
                single(416, "fill divisor", L::ComponentOnce, R::Read, F::Marker,
                       {"fill_divisor", ""}, true, S::Always),
                pairVectors(212, "GMSHXL", 1, {"k"}, R::Read, S::Never, {}, true),
                ArraySpec{819,
                          "component record",
                          L::Record,
                          4,
                          {"formula cell 1", "formula cell 2", "formula cell 3", "cell 4"},
                          R::Result,
                          F::Zero,
                          {},
                          false,
                          S::Always,
                          {}},
                pairResult(209, "pair product matrix", 1, {"M"}, {1}, true)}});

  t.push_back({"VORAX_AGTAUIJ",
               "AGTAUIJ",
               "water pair defaults and tau trace",
               "water_pairs",
               Call::Tau,
               false,
               {ArraySpec{0,
                          "tau array",
                          L::TauPair,
                          8,
                          numbered(8),
                          R::Updated,
                          F::Zero,
                          {"tau", ""},
                          false,
                          S::WhenChanged,
                          upTo(8),
                          true},
                single(1508, "selector value", L::ComponentOnce, R::Read, F::Zero, {"selector", ""},
                       false, S::Never)}});

  t.push_back({"VORAX_GM20I",
               "GM20I",
               "ten-value pair vector completion",
               "ten_value_pairs",
               Call::Nset,
               false,
               {pairVectors(203, "ten-value pair parameter", 10, numbered(10), R::Updated,
                            S::WhenChanged, upTo(10), false)}});

  {
    RoutineSpec r{
        "VORAX_CSMOSI", "CSMOSI", "combined component record set-up", "combined_record", Call::Nset,
        false,          {}};
    r.arrays.push_back(ArraySpec{1351,
                                 "combined record",
                                 L::Record,
                                 60,
                                 {},
                                 R::Updated,
                                 F::Zero,
                                 {"components", "combined_record"},
                                 false,
                                 S::Always,
                                 {},
                                 true,
                                 {},
                                 12});
    static const std::string_view kBlocks[] = {"block1", "block2", "block3", "block4", "block5"};
    static const std::string_view kTitles[] = {"source block 1", "source block 2", "source block 3",
                                               "source block 4", "source block 5"};
    for (int b = 0; b < 5; ++b) {
      r.arrays.push_back(ArraySpec{1352 + b,
                                   kTitles[b],
                                   L::Record,
                                   12,
                                   {},
                                   R::Read,
                                   F::Marker,
                                   {"components", kBlocks[b]},
                                   true,
                                   S::Never,
                                   {}});
    }
    r.arrays.push_back(single(1360, "work cell", L::Component, R::Updated, F::Zero,
                              {"components", "work_cell"}, false, S::Always));
    t.push_back(r);
  }

  t.push_back({"VORAX_GM11PS", "GM11PS", "group sizes with alkyl-chain correction", "unifac",
               Call::Nset, false, chainArrays({528, 529, 530, 531, 532, 533, 534, 535, 536})});
  t.push_back({"VORAX_GM11VT", "GM11VT", "group sizes with alkyl-chain correction", "unifac",
               Call::Nset, false,
               chainArrays({1559, 1560, 1561, 1562, 1563, 1564, 1565, 1566, 1567})});

  t.push_back(
      {"VORAX_GM13G",
       "GM13G",
       "group sizes with volume exponent 0.75",
       "unifac",
       Call::Nset,
       false,
       {single(495, "R", L::Group, R::Read, F::Marker, {"groups", "R"}, true, S::Never),
        single(496, "Q", L::Group, R::Read, F::Marker, {"groups", "Q"}, true, S::Never),
        single(497, "r", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(498, "r^0.75", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(499, "q", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(501, "total group count", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(504, "ln r", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(505, "0.75 ln r", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(506, "ln q", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(500, "group fraction", L::ComponentGroup, R::Result, F::Zero, {}, false, S::Always),
        single(502, "group count", L::ComponentGroup, R::Updated, F::Zero, {"components", "groups"},
               true, S::WhenChanged)}});

  t.push_back(
      {"VORAX_GM13L",
       "GM13L",
       "group sizes with volume exponent 2/3",
       "unifac",
       Call::Nset,
       false,
       {single(484, "R", L::Group, R::Read, F::Marker, {"groups", "R"}, true, S::Never),
        single(486, "r^(2/3)", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(489, "total group count", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(492, "ln r^(2/3)", L::Component, R::Result, F::Zero, {}, false, S::Always),
        single(488, "group fraction", L::ComponentGroup, R::Result, F::Zero, {}, false, S::Always),
        single(490, "group count", L::ComponentGroup, R::Updated, F::Zero, {"components", "groups"},
               true, S::WhenChanged)}});

  return t;
}

}  // namespace

const std::vector<RoutineSpec>& routineTable() {
  static const std::vector<RoutineSpec> table = makeTable();
  return table;
}

const RoutineSpec* findRoutine(std::string_view nameOrCode) {
  for (const RoutineSpec& r : routineTable()) {
    if (r.name == nameOrCode || r.code == nameOrCode) return &r;
  }
  return nullptr;
}

std::string valueName(const ArraySpec& a, int v) {
  if (v >= 1 && static_cast<std::size_t>(v) <= a.names.size()) {
    return std::string(a.names[static_cast<std::size_t>(v) - 1]);
  }
  return "value " + std::to_string(v);
}

}  // namespace vorax::cli
