#include "models/coefficients.hpp"

#include <algorithm>

namespace vorax::cli::models {

void noteAllZero(ModelNotes& m, const RoutineSpec& r, const ArraySpec& a) {
  const Problem& p = m.problem();
  if (p.host.suppressionSwitch == 100 || !m.sectionGiven()) return;
  const Index n = static_cast<Index>(p.components.size());
  const Dims d = p.dims();
  const GivenValues* g = m.given(a);
  for (Index ds = 1; ds <= p.datasets; ++ds) {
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
    m.atSection(kNoteAllZero,
                "every pair coefficient (a, b, c, d, e)" +
                    (p.datasets > 1 ? " of data set " + std::to_string(ds) : std::string()) +
                    " is zero or not given: " + std::string(r.name) +
                    " will warn that all binary parameters are zero");
  }
}

std::string allZeroText(const Problem&, const RoutineSpec& r, Index s) {
  return "vorax: no pair of data set " + std::to_string(s) +
         " has a non-zero coefficient (a, b, c, d or e) in the problem's \"" +
         std::string(r.section) + "\" section" +
         ": every coefficient order is 0 and every no-interaction flag 1";
}

std::vector<Explanation> explainAllZero(const RunFacts& run, const ArraySpec& order) {
  std::vector<Explanation> out;
  const Dims d = run.dims();
  if (run.problem().host.suppressionSwitch == 100) return out;
  for (Index s = 1; s <= d.nset; ++s) {
    bool allZero = true;
    for (Index i = 1; i <= d.n && allZero; ++i) {
      for (Index j = 1; j <= d.n; ++j) {
        if (i != j && run.after(order, {.s = s, .i = i, .j = j}) != 0) allZero = false;
      }
    }
    if (allZero) {
      out.push_back({allZeroText(run.problem(), run.routine(), s), run.table(order, s, 1), -1, -1});
    }
  }
  return out;
}

}  // namespace vorax::cli::models
