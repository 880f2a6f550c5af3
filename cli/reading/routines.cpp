// The routine table. Slots come from the public layout header (vorax_layout.h), the same numbers
// a host places its arrays by; layouts and value names are those of the routines' own definitions;
// a value the definition does not name is called by its number ("v4"), never given a meaning.
#include "reading/routines.hpp"

#include "vorax_layout.h"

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
  return ArraySpec{.slot = slot,
                   .title = title,
                   .layout = layout,
                   .width = 1,
                   .names = {title},
                   .role = role,
                   .fill = fill,
                   .source = source,
                   .markerAware = markerAware,
                   .show = show,
                   .shownValues = {1}};
}

// A component result the routine writes for every component (a flag).
ArraySpec componentFlag(Index slot, std::string_view title) {
  ArraySpec a = single(slot, title, L::Component, R::Result, F::Zero, {}, false, S::Always);
  a.everyCell = true;
  return a;
}

// A pair array a problem file gives as pair vectors of `width` values, as the routine reads it.
ArraySpec pairInput(Index slot, std::string_view title, int width,
                    std::vector<std::string_view> names) {
  return ArraySpec{.slot = slot,
                   .title = title,
                   .layout = L::Pair,
                   .width = width,
                   .names = std::move(names),
                   .source = {"pairs", ""}};
}

// A pair array the routine writes for every pair of different components and the report always
// shows (a coefficient order).
ArraySpec coefficientOrder(Index slot) {
  return ArraySpec{.slot = slot,
                   .title = "coefficient order",
                   .layout = L::Pair,
                   .names = {"order"},
                   .role = R::Result,
                   .show = S::Always,
                   .shownValues = {1},
                   .diagonal = false,
                   .everyCell = true};
}

// The group-contribution routines share one algorithm per family and differ in their slots.
struct ChainSlots {
  Index Q, q, R, r, T, X, N, K, l, atomicNumbers, atomCounts;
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
      single(s.atomicNumbers, "atomic number", L::ElementList, R::Read, F::Zero,
             {"components", "elements", 0}, false, S::Never),
      single(s.atomCounts, "number of atoms", L::ElementList, R::Read, F::Zero,
             {"components", "elements", 1}, false, S::Never),
  };
}

std::vector<RoutineSpec> makeTable() {
  std::vector<RoutineSpec> t;

  t.push_back({.name = "VORAX_GM15",
               .code = "GM15",
               .title = "NRTL set-up",
               .section = "nrtl",
               .call = Call::Nset,
               .parFetch = false,
               .arrays = {ArraySpec{.slot = VORAX_GM15_PARAMETERS_SLOT,
                                    .title = "NRTL parameters",
                                    .layout = L::Pair,
                                    .width = 8,
                                    .names = kNrtlValues,
                                    .role = R::Updated,
                                    .source = {"pairs", ""},
                                    .show = S::Always,
                                    .shownValues = {3, 4},
                                    .diagonal = false,
                                    // A non-randomness factor that was not given holds 0.3.
                                    .valueDefaults = {{3, 0.3}},
                                    .rule = Rule::Symmetric}}});

  t.push_back(
      {.name = "VORAX_GM03I",
       .code = "GM03I",
       .title = "Wilson set-up",
       .section = "wilson",
       .call = Call::Nset,
       .parFetch = false,
       .arrays = {pairInput(VORAX_GM03I_PARAMETERS_SLOT, "Wilson parameters", 7, kWilsonValues),
                  coefficientOrder(VORAX_GM03I_ORDERS_SLOT),
                  componentFlag(VORAX_GM03I_FLAGS_SLOT, "no-interaction flag")}});

  t.push_back(
      {.name = "VORAX_GM07",
       .code = "GM07",
       .title = "UNIQUAC set-up",
       .section = "uniquac",
       .call = Call::Nset,
       .parFetch = false,
       .arrays = {
           single(VORAX_GM07_VOLUME_SLOT, "r", L::Component, R::Read, F::Marker,
                  {"components", "r"}, true, S::Always),
           single(VORAX_GM07_SURFACE_SLOT, "q", L::Component, R::Read, F::Marker,
                  {"components", "q"}, true, S::Always),
           ArraySpec{.slot = VORAX_GM07_INTERACTION_SURFACE_SLOT,
                     .title = "q'",
                     .layout = L::Component,
                     .names = {"q'"},
                     .role = R::Updated,
                     .fill = F::Marker,
                     .source = {"components", "q_prime"},
                     .markerAware = true,
                     .show = S::Always,
                     .shownValues = {1},
                     .rule = Rule::Fill},
           single(VORAX_GM07_L_SLOT, "l", L::Component, R::Result, F::Zero, {}, false, S::Always),
           single(VORAX_GM07_CONSTANT_SLOT, "UNIQUAC constant", L::Component, R::Result, F::Zero,
                  {}, false, S::Always),
           componentFlag(VORAX_GM07_FLAGS_SLOT, "no-interaction flag"),
           pairInput(VORAX_GM07_PARAMETERS_SLOT, "UNIQUAC parameters", 7, kUniquacValues),
           coefficientOrder(VORAX_GM07_ORDERS_SLOT)}});

  t.push_back({.name = "VORAX_GM041",
               .code = "GM041",
               .title = "Van Laar set-up",
               .section = "van_laar",
               .call = Call::Nset,
               .parFetch = false,
               .arrays = {ArraySpec{.slot = VORAX_GM041_PARAMETERS_SLOT,
                                    .title = "Van Laar parameters",
                                    .layout = L::Pair,
                                    .width = 6,
                                    .names = numbered(6),
                                    .role = R::Updated,
                                    .source = {"pairs", ""},
                                    .show = S::Always,
                                    .shownValues = {3, 4},
                                    .diagonal = false,
                                    .rule = Rule::Symmetric}},
               .warnsPairByPair = true});

  t.push_back({.name = "VORAX_GM23I",
               .code = "GM23I",
               .title = "GMWIPB working copy",
               .section = "gmwipb",
               .call = Call::Nset,
               .parFetch = false,
               .arrays = {pairInput(VORAX_GM23I_SOURCE_SLOT, "GMWIPB source array", 3, numbered(3)),
                          single(VORAX_GM23I_FLAGS_SLOT, "component flag", L::Component, R::Read,
                                 F::Zero, {"components", "component_flag"}, false, S::Always),
                          ArraySpec{.slot = VORAX_GM23I_WORKING_SLOT,
                                    .title = "GMWIPB working array",
                                    .layout = L::Pair,
                                    .width = 3,
                                    .names = numbered(3),
                                    .role = R::Result,
                                    .show = S::Always,
                                    .shownValues = upTo(3),
                                    .rule = Rule::WorkingCopy,
                                    .sourceSlot = VORAX_GM23I_SOURCE_SLOT}}});

  ArraySpec firstFactor =
      single(VORAX_GM02_FIRST_FACTOR_SLOT, "first factor", L::Component, R::Updated, F::Marker,
             {"components", "first_factor"}, true, S::Always);
  firstFactor.rule = Rule::Fill;
  t.push_back(
      {.name = "VORAX_GM02",
       .code = "GM02",
       .title = "pair product matrix set-up",
       .section = "gmshxl",
       .call = Call::Nset,
       .parFetch = true,
       .arrays = {
           firstFactor,
           single(VORAX_GM02_SECOND_FACTOR_SLOT, "second factor", L::Component, R::Read, F::Marker,
                  {"components", "second_factor"}, true, S::Always),
           single(VORAX_GM02_ALTERNATIVE_FACTOR_SLOT, "alternative second factor", L::Component,
                  R::Read, F::Marker, {"components", "alternative_second_factor"}, true, S::Always),
           single(VORAX_GM02_FILL_MULTIPLIER_SLOT, "fill multiplier", L::Component, R::Read,
                  F::Marker, {"components", "fill_multiplier"}, true, S::Always),
           single(VORAX_GM02_FILL_DIVISOR_SLOT, "fill divisor", L::ComponentOnce, R::Read,
                  F::Marker, {"fill_divisor", ""}, true, S::Always),
           pairInput(VORAX_GM02_GMSHXL_SLOT, "GMSHXL", 1, {"k"}),
           ArraySpec{.slot = VORAX_GM02_RECORD_SLOT,
                     .title = "component record",
                     .layout = L::Record,
                     .width = 4,
                     // Cells 1 to 3 hold the formula's characters 1-4, 5-8 and 9-12 (each
                     // followed by four blanks) read as an integer, a large number that shows
                     // the blanks more than the formula; cell 4 the alternative second factor,
                     // or the second factor where that is missing and the switch is on.
                     .names = {"formula 1-4 as int", "formula 5-8 as int", "formula 9-12 as int",
                               "alternative factor"},
                     .role = R::Result,
                     .show = S::Always},
           ArraySpec{.slot = VORAX_GM02_MATRIX_SLOT,
                     .title = "pair product matrix",
                     .layout = L::Pair,
                     .names = {"M"},
                     .role = R::Result,
                     .show = S::Always,
                     .shownValues = {1}}}});

  t.push_back({.name = "VORAX_AGTAUIJ",
               .code = "AGTAUIJ",
               .title = "water pair defaults and tau trace",
               .section = "water_pairs",
               .call = Call::Tau,
               .parFetch = false,
               .arrays = {ArraySpec{.slot = 0,
                                    .title = "tau array",
                                    .layout = L::TauPair,
                                    .width = 8,
                                    .names = numbered(8),
                                    .role = R::Updated,
                                    .source = {"tau", ""},
                                    .show = S::WhenChanged,
                                    .shownValues = upTo(8),
                                    .rule = Rule::Defaults},
                          single(VORAX_AGTAUIJ_SELECTOR_SLOT, "selector value", L::ComponentOnce,
                                 R::Read, F::Zero, {"selector", ""}, false, S::Never)}});

  t.push_back({.name = "VORAX_GM20I",
               .code = "GM20I",
               .title = "ten-value pair vector completion",
               .section = "ten_value_pairs",
               .call = Call::Nset,
               .parFetch = false,
               .arrays = {ArraySpec{.slot = VORAX_GM20I_PARAMETERS_SLOT,
                                    .title = "ten-value pair parameter",
                                    .layout = L::Pair,
                                    .width = 10,
                                    .names = numbered(10),
                                    .role = R::Updated,
                                    .source = {"pairs", ""},
                                    .show = S::WhenChanged,
                                    .shownValues = upTo(10),
                                    .diagonal = false,
                                    .rule = Rule::SignedFill}}});

  {
    RoutineSpec r{.name = "VORAX_CSMOSI",
                  .code = "CSMOSI",
                  .title = "combined component record set-up",
                  .section = "combined_record",
                  .call = Call::Nset,
                  .parFetch = false,
                  .arrays = {}};
    r.arrays.push_back(ArraySpec{.slot = VORAX_CSMOSI_COMBINED_SLOT,
                                 .title = "combined record",
                                 .layout = L::Record,
                                 .width = 60,
                                 .role = R::Updated,
                                 .source = {"components", "combined_record"},
                                 .show = S::Always,
                                 .rowChunk = 12});
    static const std::string_view kBlocks[] = {"block1", "block2", "block3", "block4", "block5"};
    static const Index kBlockSlots[] = {VORAX_CSMOSI_BLOCK1_SLOT, VORAX_CSMOSI_BLOCK2_SLOT,
                                        VORAX_CSMOSI_BLOCK3_SLOT, VORAX_CSMOSI_BLOCK4_SLOT,
                                        VORAX_CSMOSI_BLOCK5_SLOT};
    static const std::string_view kTitles[] = {"source block 1", "source block 2", "source block 3",
                                               "source block 4", "source block 5"};
    for (int b = 0; b < 5; ++b) {
      r.arrays.push_back(ArraySpec{.slot = kBlockSlots[b],
                                   .title = kTitles[b],
                                   .layout = L::Record,
                                   .width = 12,
                                   .fill = F::Marker,
                                   .source = {"components", kBlocks[b]},
                                   .markerAware = true});
    }
    r.arrays.push_back(single(VORAX_CSMOSI_WORK_CELL_SLOT, "work cell", L::Component, R::Updated,
                              F::Zero, {"components", "work_cell"}, false, S::Always));
    t.push_back(r);
  }

  t.push_back({.name = "VORAX_GM11PS",
               .code = "GM11PS",
               .title = "group sizes with alkyl-chain correction",
               .section = "unifac",
               .call = Call::Nset,
               .parFetch = false,
               .arrays = chainArrays({.Q = VORAX_GM11PS_GROUP_SURFACE_SLOT,
                                      .q = VORAX_GM11PS_SURFACE_SLOT,
                                      .R = VORAX_GM11PS_GROUP_VOLUME_SLOT,
                                      .r = VORAX_GM11PS_VOLUME_SLOT,
                                      .T = VORAX_GM11PS_TOTAL_COUNT_SLOT,
                                      .X = VORAX_GM11PS_FRACTIONS_SLOT,
                                      .N = VORAX_GM11PS_COUNTS_SLOT,
                                      .K = VORAX_GM11PS_CONSTANT_SLOT,
                                      .l = VORAX_GM11PS_L_SLOT,
                                      .atomicNumbers = VORAX_GM11PS_ATOMIC_NUMBERS_SLOT,
                                      .atomCounts = VORAX_GM11PS_ATOM_COUNTS_SLOT})});
  t.push_back({.name = "VORAX_GM11VT",
               .code = "GM11VT",
               .title = "group sizes with alkyl-chain correction",
               .section = "unifac",
               .call = Call::Nset,
               .parFetch = false,
               .arrays = chainArrays({.Q = VORAX_GM11VT_GROUP_SURFACE_SLOT,
                                      .q = VORAX_GM11VT_SURFACE_SLOT,
                                      .R = VORAX_GM11VT_GROUP_VOLUME_SLOT,
                                      .r = VORAX_GM11VT_VOLUME_SLOT,
                                      .T = VORAX_GM11VT_TOTAL_COUNT_SLOT,
                                      .X = VORAX_GM11VT_FRACTIONS_SLOT,
                                      .N = VORAX_GM11VT_COUNTS_SLOT,
                                      .K = VORAX_GM11VT_CONSTANT_SLOT,
                                      .l = VORAX_GM11VT_L_SLOT,
                                      .atomicNumbers = VORAX_GM11VT_ATOMIC_NUMBERS_SLOT,
                                      .atomCounts = VORAX_GM11VT_ATOM_COUNTS_SLOT})});

  t.push_back(
      {.name = "VORAX_GM13G",
       .code = "GM13G",
       .title = "group sizes with volume exponent 0.75",
       .section = "unifac",
       .call = Call::Nset,
       .parFetch = false,
       .arrays = {single(VORAX_GM13G_GROUP_VOLUME_SLOT, "R", L::Group, R::Read, F::Marker,
                         {"groups", "R"}, true, S::Never),
                  single(VORAX_GM13G_GROUP_SURFACE_SLOT, "Q", L::Group, R::Read, F::Marker,
                         {"groups", "Q"}, true, S::Never),
                  single(VORAX_GM13G_VOLUME_SLOT, "r", L::Component, R::Result, F::Zero, {}, false,
                         S::Always),
                  single(VORAX_GM13G_VOLUME_POWER_SLOT, "r^0.75", L::Component, R::Result, F::Zero,
                         {}, false, S::Always),
                  single(VORAX_GM13G_SURFACE_SLOT, "q", L::Component, R::Result, F::Zero, {}, false,
                         S::Always),
                  single(VORAX_GM13G_TOTAL_COUNT_SLOT, "total group count", L::Component, R::Result,
                         F::Zero, {}, false, S::Always),
                  single(VORAX_GM13G_LN_VOLUME_SLOT, "ln r", L::Component, R::Result, F::Zero, {},
                         false, S::Always),
                  single(VORAX_GM13G_EXPONENT_LN_VOLUME_SLOT, "0.75 ln r", L::Component, R::Result,
                         F::Zero, {}, false, S::Always),
                  single(VORAX_GM13G_LN_SURFACE_SLOT, "ln q", L::Component, R::Result, F::Zero, {},
                         false, S::Always),
                  single(VORAX_GM13G_FRACTIONS_SLOT, "group fraction", L::ComponentGroup, R::Result,
                         F::Zero, {}, false, S::Always),
                  single(VORAX_GM13G_COUNTS_SLOT, "group count", L::ComponentGroup, R::Updated,
                         F::Zero, {"components", "groups"}, true, S::WhenChanged)}});

  t.push_back(
      {.name = "VORAX_GM13L",
       .code = "GM13L",
       .title = "group sizes with volume exponent 2/3",
       .section = "unifac",
       .call = Call::Nset,
       .parFetch = false,
       .arrays = {single(VORAX_GM13L_GROUP_VOLUME_SLOT, "R", L::Group, R::Read, F::Marker,
                         {"groups", "R"}, true, S::Never),
                  single(VORAX_GM13L_VOLUME_POWER_SLOT, "r^(2/3)", L::Component, R::Result, F::Zero,
                         {}, false, S::Always),
                  single(VORAX_GM13L_TOTAL_COUNT_SLOT, "total group count", L::Component, R::Result,
                         F::Zero, {}, false, S::Always),
                  single(VORAX_GM13L_LN_VOLUME_POWER_SLOT, "ln r^(2/3)", L::Component, R::Result,
                         F::Zero, {}, false, S::Always),
                  single(VORAX_GM13L_FRACTIONS_SLOT, "group fraction", L::ComponentGroup, R::Result,
                         F::Zero, {}, false, S::Always),
                  single(VORAX_GM13L_COUNTS_SLOT, "group count", L::ComponentGroup, R::Updated,
                         F::Zero, {"components", "groups"}, true, S::WhenChanged)}});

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
