// The table of routines that vorax runs: for each exported routine, the host arrays it works on,
// where each array lives (HOST_PLOC slot), how it is laid out, what its values are called in the
// model's own terms, where its contents come from in a problem file and how it is shown.
//
// This table drives everything else: the problem file's sections and keys are derived from the
// arrays' sources, the host is filled from it, changes are detected over it and the reports are
// laid out from it. Each model's entry, with its notes before a run and its explanations of the
// warnings after one, is its file in cli/models/; adding a routine means adding that file and
// naming its entry in the table (models/table.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorax::cli {

using Index = std::int64_t;

// How an array's cells are numbered (n components, NG groups, s data set, all from 1).
enum class Layout {
  Pair,            // V values per ordered pair, one n x n block per data set:
                   //   v + V((i - 1) + n(j - 1) + n^2(s - 1))
  TauPair,         // the same for one data set only: the tau array passed by reference
  Component,       // one value per component and data set: (s - 1)n + i
  ComponentOnce,   // one value per component, shared by all data sets: i
  Record,          // `width` values per component and data set: width((s - 1)n + i - 1) + c
  Group,           // one value per group and data set: (s - 1)NG + k
  ComponentGroup,  // one value per component, group and data set: (p - 1)NG + k, p = (s - 1)n + i
  ElementList,     // ten entries per component and data set: (p - 1)10 + e
};

// What the routine does with an array.
enum class Role {
  Read,     // input only
  Updated,  // input the routine may change (reconciled, filled, reset)
  Result,   // written by the routine; what it held before is the host's default
};

// What the host holds in an array before the problem's own values are laid in.
enum class Fill { Zero, Marker };

// When the report shows an array.
enum class Show { Never, Always, WhenChanged };

// Where a problem file gives an array's contents: `list` of the routine's section ("pairs",
// "components", "groups", or a map by component such as "selector"), and the entry's `field`
// (empty for pair lists, whose entries are whole pair vectors). `part` picks one half of a
// two-valued field (element lists: 0 atomic numbers, 1 numbers of atoms).
struct Source {
  std::string_view list;
  std::string_view field;
  int part = 0;
  bool empty() const { return list.empty(); }
};

// A value default that differs from the array's fill: value `value` of every pair vector.
struct ValueDefault {
  int value;
  double x;
};

// How a routine changes the cells of an array, for telling the reader what set-up did to each:
// reconciling the two sides of a pair, filling one side from the other, applying defaults.
enum class Rule {
  Plain,        // written or left as the routine's definition says
  Symmetric,    // both sides made equal: a side not given takes the other, else the first wins
  SignedFill,   // a zero side takes the other side's value (negated for some values)
  Defaults,     // the routine lays in default values where none were given
  WorkingCopy,  // a symmetric copy of the pair array at `sourceSlot` (rule of Symmetric)
  Fill,         // a missing component value completed from other values
};

struct ArraySpec {
  Index slot = 0;               // HOST_PLOC slot; 0 for the tau array argument
  std::string_view title = {};  // the array's name in the model's terms
  Layout layout = Layout::Pair;
  int width = 1;  // values per pair vector or record; 1 otherwise
  // One name per value of a pair array or a result (a problem file's source names the others).
  std::vector<std::string_view> names = {};
  Role role = Role::Read;
  Fill fill = Fill::Zero;
  Source source = {};        // empty: not given by a problem file
  bool markerAware = false;  // the routine compares these values with the missing-value marker
  Show show = Show::Never;
  std::vector<int> shownValues = {};  // pair arrays: the values shown (the routine's written ones)
  bool diagonal = true;  // pair arrays: the diagonal pairs belong to what the routine does
  std::vector<ValueDefault> valueDefaults = {};
  int rowChunk = 0;  // record arrays: values per table row (0: the whole record)
  Rule rule = Rule::Plain;
  Index sourceSlot = 0;    // Rule::WorkingCopy: the slot of the array copied
  bool everyCell = false;  // results: the routine writes every cell it owns (orders, flags)
};

enum class Call { Nset, Tau };

// What a model's own rules add where a run cannot show it (cli/models/model.hpp).
struct ModelRules;

struct RoutineSpec {
  std::string_view name;     // exported name, "VORAX_GM15"
  std::string_view code;     // the same without the prefix, "GM15"
  std::string_view title;    // "NRTL set-up"
  std::string_view section;  // the problem file's section that feeds it, "nrtl"
  Call call;
  bool parFetch;  // calls HOST_PARFETCH once per data set (alternative-factor switch)
  std::vector<ArraySpec> arrays;
  // Conflict warnings come pair by pair, every value of a pair together (else value by value,
  // every pair of a value together).
  bool warnsPairByPair = false;
  const ModelRules* rules = nullptr;  // none: nothing to note or explain
  // The most the routine says in a run, for the memory the run keeps of it: warnings per pair of
  // components (i < j) and data set, and per data set; and, since a warning about a pair needs
  // values given for it, per value the file gives its arrays; trace lines per pair (i < j), which
  // it writes only when the host's diagnostic level is above kTraceLevel.
  int warningsPerPair = 0;
  int warningsPerDataSet = 0;
  double warningsPerGivenValue = 0;
  int traceLinesPerPair = 0;
};

// The diagnostic level (HOST_ICON cell 11) above which a routine writes its trace lines.
inline constexpr std::int64_t kTraceLevel = 7;

// The name of value v (1-based) of an array, as every report and API names it: the key a problem
// file gives it by (a pair vector's value, "alpha", "v4"; a component or group list's field,
// "q_prime"; a map's name, "fill_divisor"; a record's field, for each of its values); for an array
// no problem file gives (a result), its name in `names` ("order", "l"); else "v<v>".
std::string valueName(const ArraySpec& a, int v);

}  // namespace vorax::cli
