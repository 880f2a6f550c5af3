#include "report/classify.hpp"

#include <bit>
#include <cmath>

#include "reading/numbers.hpp"

namespace vorax::cli {

std::string_view categoryKey(Category c) {
  switch (c) {
    case Category::NotPart:
      return "not-part";
    case Category::Equal:
      return "equal";
    case Category::Filled:
      return "filled";
    case Category::Kept:
      return "kept";
    case Category::Overwritten:
      return "overwritten";
    case Category::Default:
      return "default";
    case Category::Set:
      return "set";
    case Category::Untouched:
      return "untouched";
    case Category::Absent:
      return "absent";
  }
  return "";
}

std::string_view categoryText(Category c) {
  switch (c) {
    case Category::NotPart:
      return "not part of what the routine does";
    case Category::Equal:
      return "given on both sides, equal";
    case Category::Filled:
      return "filled from the other side";
    case Category::Kept:
      return "conflict: this side (the first) kept";
    case Category::Overwritten:
      return "conflict: this side overwritten by the first";
    case Category::Default:
      return "default applied";
    case Category::Set:
      return "order, flag or result set by the routine";
    case Category::Untouched:
      return "given, left as it was";
    case Category::Absent:
      return "not given anywhere";
  }
  return "";
}

Classifier::Classifier(const Problem& problem, const Host& host, const RoutineRun& run)
    : p_(problem), h_(host), run_(run), d_(problem.dims()) {}

std::size_t Classifier::indexOf(const ArraySpec& a) const {
  auto cached = index_.find(&a);
  if (cached == index_.end()) {
    const PlacedArray* placed = h_.find(a);
    cached = index_.emplace(&a, static_cast<std::size_t>(placed - h_.arrays().data())).first;
  }
  return cached->second;
}

std::int64_t Classifier::beforeBits(const ArraySpec& a, Index element) const {
  return run_.before.arrays[indexOf(a)][static_cast<std::size_t>(element - 1)];
}

std::int64_t Classifier::afterBits(const ArraySpec& a, Index element) const {
  return run_.arraysAfter[indexOf(a)][element - 1];
}

double Classifier::before(const ArraySpec& a, Index element) const {
  return std::bit_cast<double>(beforeBits(a, element));
}

double Classifier::after(const ArraySpec& a, Index element) const {
  return std::bit_cast<double>(afterBits(a, element));
}

bool Classifier::blank(const ArraySpec& a, Index v, double x) const {
  for (const ValueDefault& d : a.valueDefaults) {
    // Written as the routine tests it: a side not beyond the tolerance is not given, so a value
    // or a tolerance that is not a number counts as not given too.
    if (d.value == v) return !(std::fabs(x - d.x) > p_.host.tolerance);
  }
  return x == 0;
}

const ArraySpec* Classifier::sourceOf(const ArraySpec& a) const {
  for (const ArraySpec& s : run_.routine->arrays) {
    if (s.slot == a.sourceSlot && &s != &a) return &s;
  }
  return nullptr;
}

bool Classifier::givenInFile(const ArraySpec& a, Index element) const {
  if (a.source.empty()) return false;
  auto cached = given_.find(&a);
  if (cached == given_.end()) {
    const auto values = p_.values.find(sourceKey(*run_.routine, a));
    cached = given_.emplace(&a, values == p_.values.end() ? nullptr : &values->second).first;
  }
  const GivenValues* given = cached->second;
  return given != nullptr && element >= 1 &&
         static_cast<std::size_t>(element) <= given->given.size() && given->has(element);
}

std::string Classifier::id(Index i) const {
  return i >= 1 && i <= d_.n ? p_.components[static_cast<std::size_t>(i - 1)].id
                             : std::to_string(i);
}

std::string Classifier::pairName(Index i, Index j) const {
  return "(" + id(i) + ", " + id(j) + ")";
}

Category Classifier::workingCopy(const ArraySpec& a, const CellAddress& at) const {
  const ArraySpec* src = sourceOf(a);
  if (src == nullptr) return Category::Untouched;
  const Index e = elementOf(a, d_, at);
  const double x = before(*src, elementOf(*src, d_, at));
  const double y = before(*src, elementOf(*src, d_, {.s = at.s, .i = at.j, .j = at.i, .v = at.v}));
  double v = x;
  Category c = Category::Untouched;
  if (at.i == at.j) {
    c = x == 0 ? Category::Absent : Category::Untouched;
  } else if (x == 0 && y == 0) {
    v = 0;
    c = Category::Absent;
  } else if (x == 0) {
    v = y;
    c = Category::Filled;
  } else if (y == 0) {
    c = Category::Untouched;
  } else if (x == y) {
    c = Category::Equal;
  } else {
    v = at.i < at.j ? x : y;
    c = at.i < at.j ? Category::Kept : Category::Overwritten;
  }
  // A pair of the component the routine leaves out keeps what the working array held.
  if (!changed(a, e) && afterBits(a, e) != std::bit_cast<std::int64_t>(v)) {
    return Category::NotPart;
  }
  return c;
}

Category Classifier::pair(const ArraySpec& a, const CellAddress& at) const {
  if (at.i == at.j && !a.diagonal) return Category::NotPart;
  const Index e = elementOf(a, d_, at);
  const CellAddress m{.s = at.s, .i = at.j, .j = at.i, .v = at.v};
  const Index me = elementOf(a, d_, m);
  const bool ch = changed(a, e);
  const bool mch = at.i != at.j && changed(a, me);
  const double x = before(a, e);
  const double y = before(a, me);
  switch (a.rule) {
    case Rule::Symmetric:
      if (at.i == at.j) break;
      if (ch) return blank(a, at.v, x) ? Category::Filled : Category::Overwritten;
      if (mch) return blank(a, at.v, y) ? Category::Untouched : Category::Kept;
      if (blank(a, at.v, x) && blank(a, at.v, y)) return Category::Absent;
      return Category::Equal;
    case Rule::SignedFill:
      if (at.i == at.j) break;
      if (ch) return Category::Filled;
      if (mch) return Category::Untouched;
      if (x == 0 && y == 0) return Category::Absent;
      return std::bit_cast<std::int64_t>(x) == std::bit_cast<std::int64_t>(y) ? Category::Equal
                                                                              : Category::Untouched;
    case Rule::Defaults:
      if (ch) return Category::Default;
      break;
    case Rule::WorkingCopy:
      return workingCopy(a, at);
    case Rule::Plain:
    case Rule::Fill:
      if (a.role == Role::Result) {
        if (ch) return Category::Set;
        if (after(a, e) == 0) return Category::Absent;
        return a.everyCell ? Category::Set : Category::Untouched;
      }
      if (ch) return Category::Set;
      break;
  }
  return after(a, e) == 0 && !givenInFile(a, e) ? Category::Absent : Category::Untouched;
}

Category Classifier::classify(const ArraySpec& a, const CellAddress& at) const {
  if (a.layout == Layout::Pair || a.layout == Layout::TauPair) return pair(a, at);
  const Index e = elementOf(a, d_, at);
  if (changed(a, e)) return a.rule == Rule::Fill ? Category::Default : Category::Set;
  if (a.role == Role::Result && a.everyCell) return Category::Set;
  const double x = after(a, e);
  const double marker = p_.host.marker;
  if (a.fill == Fill::Marker && (x == marker || x == -marker)) return Category::Absent;
  if (a.role == Role::Result && x == 0) return Category::Absent;
  return Category::Untouched;
}

std::string Classifier::why(const ArraySpec& a, const CellAddress& at, Category c) const {
  const bool pairCell = a.layout == Layout::Pair || a.layout == Layout::TauPair;
  const std::string other = pairCell ? pairName(at.j, at.i) : "";
  switch (c) {
    case Category::Filled: {
      if (!pairCell) return "filled";
      std::string s = "not given on this side; filled from " + other;
      const Index e = elementOf(a, d_, at);
      if (a.rule == Rule::Symmetric && givenInFile(a, e) && before(a, e) != 0) {
        s = "given as " + formatReal(before(a, e)) + ", which counts as not given; filled from " +
            other;
      }
      return s;
    }
    case Category::Kept:
      return "conflict with " + other + "; this first side's value kept";
    case Category::Overwritten:
      return "conflict with " + other + "; the first side's value kept";
    case Category::Default:
      return a.rule == Rule::Fill ? "missing; completed by the routine" : "default applied";
    case Category::Set:
      return "set by the routine";
    case Category::Equal:
      return "given on both sides, equal";
    case Category::Untouched:
      return "left as it was";
    case Category::Absent:
      return "not given";
    case Category::NotPart:
      return "not part of the routine";
  }
  return "";
}

}  // namespace vorax::cli
