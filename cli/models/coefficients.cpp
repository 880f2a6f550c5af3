#include "models/coefficients.hpp"

#include <algorithm>

namespace vorax::cli::models {

bool hasCoefficient(const PairValue& value, Index i, Index j) {
  for (int v : kCoefficients) {
    if (nonZero(value(i, j, v))) return true;
  }
  return false;
}

int flag(const PairValue& value, Index n, Index c, FlagSide side) {
  for (Index o = 1; o <= n; ++o) {
    if (o == c) continue;
    if (side == FlagSide::First ? hasCoefficient(value, c, o) : hasCoefficient(value, o, c))
      return 0;
  }
  return 1;
}

namespace {

// The values the file gives for data set s of pair array `a`, 0 where it gives none (as the
// host holds them).
PairValue givenPairs(const GivenValues* g, const ArraySpec& a, const Dims& d, Index s) {
  return [g, &a, d, s](Index i, Index j, int v) {
    if (g == nullptr) return 0.0;
    const Index e = elementOf(a, d, {.s = s, .i = i, .j = j, .v = v});
    return g->has(e) ? g->at(e) : 0.0;
  };
}

}  // namespace

void noteFlags(ModelNotes& m, const ArraySpec& a, FlagSide side) {
  const Problem& p = m.problem();
  const GivenValues* g = m.given(a);
  if (g == nullptr || g->count == 0) return;
  const Index n = static_cast<Index>(p.components.size());
  const Dims d = p.dims();
  const bool first = side == FlagSide::First;
  for (Index s = 1; s <= p.datasets; ++s) {
    const PairValue value = givenPairs(g, a, d, s);
    for (Index c = 1; c <= n; ++c) {
      if (flag(value, n, c, side) != 1) continue;
      // A pair with c on the side the flag does not look at.
      for (Index o = 1; o <= n; ++o) {
        if (o == c) continue;
        const Index i = first ? o : c;
        const Index j = first ? c : o;
        if (!hasCoefficient(value, i, j)) continue;
        int v = 0;
        for (int k : kCoefficients) {
          if (v == 0 && nonZero(value(i, j, k))) v = k;
        }
        m.atPair(a, {.s = s, .i = i, .j = j, .v = v},
                 {.kind = kNoteFlag, .form = static_cast<int>(side)});
        break;
      }
    }
  }
}

std::string flagNoteText(const Problem& p, const RoutineSpec& r, const ArraySpec&,
                         const CellAddress& at, const PairNote& note) {
  const bool first = note.form == static_cast<int>(FlagSide::First);
  auto idOf = [&](Index k) { return p.components[static_cast<std::size_t>(k - 1)].id; };
  const std::string cid = idOf(first ? at.j : at.i);
  return "component " + cid + " gets no-interaction flag 1 from " + std::string(r.name) +
         (p.datasets > 1 ? " in data set " + std::to_string(at.s) : std::string()) +
         " although pair (" + idOf(at.i) + ", " + idOf(at.j) +
         ") has a non-zero coefficient: the flag looks only at the pairs in which " + cid +
         " comes " + (first ? "first" : "second") + ", and none of those has one";
}

void noteAllZero(ModelNotes& m, const RoutineSpec& r, const ArraySpec& a) {
  const Problem& p = m.problem();
  if (p.host.suppressionSwitch == 100) return;
  if (!m.sectionGiven()) {
    // The routine runs because the problem's routines (or --routine) name it.
    m.atSection(kNoteAllZero,
                "the problem has no \"" + std::string(r.section) +
                    "\" section, so every pair coefficient is zero: " + std::string(r.name) +
                    " will warn that all binary parameters are zero");
    return;
  }
  const Index n = static_cast<Index>(p.components.size());
  const Dims d = p.dims();
  const GivenValues* g = m.given(a);
  for (Index ds = 1; ds <= p.datasets; ++ds) {
    bool any = false;
    const PairValue value = givenPairs(g, a, d, ds);
    for (Index j = 1; g && g->count > 0 && j <= n && !any; ++j) {
      for (Index i = 1; i <= n && !any; ++i) {
        if (i != j && hasCoefficient(value, i, j)) any = true;
      }
    }
    if (any) continue;
    m.atSection(kNoteAllZero,
                "every pair coefficient (a, b, c, d, e)" +
                    (p.datasets > 1 ? " of data set " + std::to_string(ds) : std::string()) +
                    " is zero or not given: " + std::string(r.name) +
                    " will warn that all binary parameters are zero");
  }
}

std::string allZeroText(const Problem& p, const RoutineSpec& r, Index s) {
  const std::string section = "\"" + std::string(r.section) + "\"";
  const bool given = std::find(p.sections.begin(), p.sections.end(), r.section) != p.sections.end();
  return "vorax: " +
         (given ? "no pair of data set " + std::to_string(s) +
                      " has a non-zero coefficient (a, b, c, d or e) in the problem's " + section +
                      " section"
                : "the problem has no " + section +
                      " section, so no pair has a non-zero "
                      "coefficient (a, b, c, d or e)") +
         ": every coefficient order is 0 and every no-interaction flag 1";
}

bool explainAllZero(const RunFacts& run, const ArraySpec& order, const ExplanationSink& put) {
  const Dims d = run.dims();
  if (run.problem().host.suppressionSwitch == 100) return true;
  for (Index s = 1; s <= d.nset; ++s) {
    bool allZero = true;
    for (Index i = 1; i <= d.n && allZero; ++i) {
      for (Index j = 1; j <= d.n; ++j) {
        if (i != j && run.after(order, {.s = s, .i = i, .j = j}) != 0) allZero = false;
      }
    }
    if (allZero) {
      put({allZeroText(run.problem(), run.routine(), s), run.table(order, s, 1), -1, -1});
    }
  }
  return true;
}

}  // namespace vorax::cli::models
