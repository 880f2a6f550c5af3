// Notes on a problem file that is valid but where the library's rules will do what its author
// may not expect: a value written out that the routine counts as not given, both sides of a
// pair given with different values, a temperature range with one end only, and a section whose
// routine will warn that all its parameters are zero.
#include <algorithm>
#include <cmath>

#include "reading/numbers.hpp"
#include "reading/problem_reader.hpp"

namespace vorax::cli {

namespace {

bool runs(const Problem& p, std::string_view code) {
  for (const RoutineSpec* r : p.routines) {
    if (r->code == code) return true;
  }
  return false;
}

// A pair value a routine makes equal on both sides of a pair, and how it tells a side that was
// not given.
struct Reconciled {
  std::string_view section;
  std::string_view routine;  // its code
  int value;
  bool nearPoint3;  // within the symmetry tolerance of 0.3 (else: exactly 0)
};

constexpr Reconciled kReconciled[] = {
    {"nrtl", "GM15", 3, true},
    {"nrtl", "GM15", 4, false},
    {"van_laar", "GM041", 3, false},
    {"van_laar", "GM041", 4, false},
};

// The pair coefficients whose zeros the Wilson and UNIQUAC set-ups count: a, b, c, d and e.
constexpr int kCoefficients[] = {1, 2, 3, 4, 7};

}  // namespace

void ProblemReader::noteBounds(const SectionSchema& s,
                               const std::vector<std::pair<int, double>>& given,
                               const std::function<void(int, const std::string&)>& note) {
  // Read before the default routines are known: the section's own routine runs by default.
  const bool wilsonRuns = sawRoutines_ ? runs(p_, "GM03I") : sectionsSeen_.count("wilson") != 0;
  if (s.name != "wilson" || !wilsonRuns) return;
  bool lower = false;
  bool upper = false;
  for (const auto& [v, x] : given) {
    lower = lower || v == 5;
    upper = upper || v == 6;
  }
  if (lower == upper) return;
  if (lower) {
    note(5,
         "tlower is given without tupper: VORAX_GM03I takes tupper as 0 and makes the upper "
         "check of ln A at 10 K (tupper + 10)");
  } else {
    note(6,
         "tupper is given without tlower: VORAX_GM03I takes tlower as 0 and makes the lower "
         "check of ln A at 273.15 K (the fall-back when tlower - 10 is not above 0)");
  }
}

Diagnostic ProblemReader::entryPlace(const ListCache& lc, std::uint32_t code,
                                     const std::string& name) const {
  if ((code & Origin::kCsv) != 0) {
    const bool backward = (code & Origin::kCsvBackward) != 0;
    const std::size_t v = static_cast<std::size_t>(
        std::find(lc.valueNames.begin(), lc.valueNames.end(), name) - lc.valueNames.begin());
    const std::size_t k = (backward ? lc.valueNames.size() : 0) + v;
    return Diagnostic{lc.csvFile, false,
                      {},         {Origin::csvLine(code), 1},
                      {},         k < lc.csvFields.size() ? lc.csvFields[k] : -1};
  }
  return Diagnostic{c_.file(), true, originText(lc, code) + "/" + pointerToken(name), {}, {}};
}

void ProblemReader::finishSections() { noteSurprises(); }

void ProblemReader::noteSurprises() {
  const Index n = static_cast<Index>(p_.components.size());
  const Dims d = p_.dims();
  auto id = [&](Index i) { return p_.components[static_cast<std::size_t>(i - 1)].id; };
  auto pairName = [&](Index i, Index j) { return "pair (" + id(i) + ", " + id(j) + ")"; };
  auto inSet = [&](Index s) {
    return p_.datasets > 1 ? " of data set " + std::to_string(s) : std::string();
  };

  for (const Reconciled& r : kReconciled) {
    const SectionSchema* s = findSection(r.section);
    if (!s || !runs(p_, r.routine)) continue;
    const ListSchema* l = s->list("pairs");
    auto found = lists_.find(s->name + "/pairs");
    if (!l || found == lists_.end() || found->second.firstGiven.empty()) continue;
    const ListCache& lc = found->second;
    const GivenValues& g = *lc.stores.front();
    const ArraySpec& a = *l->fields.front().array;
    const std::string name = valueName(a, r.value);
    const std::string routine = "VORAX_" + std::string(r.routine);
    const double tolerance = p_.host.tolerance;
    auto notGiven = [&](double x) {
      return r.nearPoint3 ? !(std::fabs(x - 0.3) > tolerance) : x == 0;
    };
    const std::string mark = r.nearPoint3 ? "within the symmetry tolerance of 0.3" : "exactly 0";
    for (Index ds = 1; ds <= p_.datasets; ++ds) {
      for (Index i = 1; i < n; ++i) {
        for (Index j = i + 1; j <= n; ++j) {
          const Index ea = elementOf(a, d, {.s = ds, .i = i, .j = j, .v = r.value});
          const Index eb = elementOf(a, d, {.s = ds, .i = j, .j = i, .v = r.value});
          if (!g.has(ea) || !g.has(eb)) continue;
          const double x = g.at(ea);
          const double y = g.at(eb);
          const bool xOff = notGiven(x);
          const bool yOff = notGiven(y);
          const auto first = [&](Index fi, Index fj) {
            return lc
                .firstGiven[static_cast<std::size_t>((fi - 1) + n * (fj - 1) + n * n * (ds - 1))];
          };
          if (xOff != yOff) {
            const Index ri = xOff ? i : j;  // the side replaced
            const Index rj = xOff ? j : i;
            Diagnostic at = entryPlace(lc, first(ri, rj), name);
            at.message = name + " " + formatReal(xOff ? x : y) + " of " + pairName(ri, rj) +
                         inSet(ds) + " is " + mark + ", which " + routine +
                         " counts as not given: it replaces it with " + formatReal(xOff ? y : x) +
                         ", the value of " + pairName(rj, ri);
            c_.noteAt(std::move(at), kNoteNotGiven);
          } else if (!xOff && !(x == y)) {
            Diagnostic at = entryPlace(lc, first(j, i), name);
            at.message = pairName(i, j) + " gives " + name + " " + formatReal(x) + " and " +
                         pairName(j, i) + " gives " + formatReal(y) + inSet(ds) + ": " + routine +
                         " keeps " + formatReal(x) +
                         " on both sides (the side whose first component comes first in the "
                         "list) and warns";
            c_.noteAt(std::move(at), kNoteBothSides);
          }
        }
      }
    }
  }

  // Sections whose routine will find every pair coefficient zero.
  if (p_.host.suppressionSwitch == 100) return;
  for (const auto& [section, routine] :
       {std::pair<std::string_view, std::string_view>{"wilson", "GM03I"}, {"uniquac", "GM07"}}) {
    const SectionSchema* s = findSection(section);
    if (!s || !runs(p_, routine)) continue;
    if (std::find(p_.sections.begin(), p_.sections.end(), s->name) == p_.sections.end()) continue;
    const ListSchema* l = s->list("pairs");
    const ArraySpec& a = *l->fields.front().array;
    auto found = p_.values.find(keyOf(s->name, a.source, 0));
    const GivenValues* g = found == p_.values.end() ? nullptr : &found->second;
    for (Index ds = 1; ds <= p_.datasets; ++ds) {
      bool nonZero = false;
      for (Index j = 1; g && g->count > 0 && j <= n && !nonZero; ++j) {
        for (Index i = 1; i <= n && !nonZero; ++i) {
          if (i == j) continue;
          for (int v : kCoefficients) {
            const Index e = elementOf(a, d, {.s = ds, .i = i, .j = j, .v = v});
            if (g->has(e) && !(g->at(e) == 0)) {
              nonZero = true;
              break;
            }
          }
        }
      }
      if (nonZero) continue;
      c_.note(Place() / std::string_view(s->name), kNoteAllZero,
              "every pair coefficient (a, b, c, d, e)" + inSet(ds) +
                  " is zero or not given: VORAX_" + std::string(routine) +
                  " will warn that all binary parameters are zero");
    }
  }
}

}  // namespace vorax::cli
