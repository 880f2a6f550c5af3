#include "report/classify.hpp"

#include <algorithm>
#include <bit>
#include <optional>

#include "core/numbers.hpp"
#include "models/reconciled.hpp"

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

Classifier::Classifier(const Problem& problem, const FilledHost& host, const RoutineRun& run)
    : problem_(problem), host_(host), run_(run), dims_(problem.dims()) {
  placeWarnings();
}

std::size_t Classifier::indexOf(const ArraySpec& a) const {
  if (&a == lastArray_) return lastIndex_;
  auto cached = index_.find(&a);
  if (cached == index_.end()) {
    const PlacedArray* placed = host_.find(a);
    cached = index_.emplace(&a, static_cast<std::size_t>(placed - host_.arrays().data())).first;
  }
  lastArray_ = &a;
  lastIndex_ = cached->second;
  return cached->second;
}

std::int64_t Classifier::beforeBits(const ArraySpec& a, Index element) const {
  return run_.beforeCell(indexOf(a), element);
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

const ArraySpec* Classifier::sourceOf(const ArraySpec& a) const {
  for (const ArraySpec& s : run_.routine->arrays) {
    if (s.slot == a.sourceSlot && &s != &a) return &s;
  }
  return nullptr;
}

const GivenValues* Classifier::givenOf(const ArraySpec& a) const {
  if (a.source.empty()) return nullptr;
  auto cached = given_.find(&a);
  if (cached == given_.end()) {
    const auto values = problem_.values.find(sourceKey(*run_.routine, a));
    cached = given_.emplace(&a, values == problem_.values.end() ? nullptr : &values->second).first;
  }
  return cached->second;
}

bool Classifier::givenInFile(const ArraySpec& a, Index element) const {
  const GivenValues* given = givenOf(a);
  return given != nullptr && element >= 1 &&
         static_cast<std::size_t>(element) <= given->given.size() && given->has(element);
}

const ArraySpec* Classifier::reconciled() const {
  for (const ArraySpec& a : run_.routine->arrays) {
    if (a.layout != Layout::Pair) continue;
    if (a.rule == Rule::Symmetric || (a.rule == Rule::WorkingCopy && sourceOf(a) != nullptr)) {
      return &a;
    }
  }
  return nullptr;
}

// ---- the rule, for the warnings no record names --------------------------------------------
//
// The rule is the model's (models::conflictsByRule). What only a run shows is here: a working
// copy leaves out the highest-numbered component whose flag is greater than 0.

Index Classifier::excluded(Index s) const {
  if (!excluded_.empty()) return excluded_[static_cast<std::size_t>(s - 1)];
  for (const ArraySpec& f : run_.routine->arrays) {
    if (f.layout != Layout::Component || f.role != Role::Read) continue;
    Index x = 0;
    for (Index c = 1; c <= dims_.n; ++c) {
      if (before(f, elementOf(f, dims_, {.s = s, .i = c})) > 0) x = c;
    }
    return x;
  }
  return 0;
}

std::vector<PairWarning> Classifier::conflictsByRule() const {
  std::vector<PairWarning> out;
  const ArraySpec* a = reconciled();
  if (a == nullptr) return out;
  const auto cellBefore = [this](const ArraySpec& b, const CellAddress& at) {
    return before(b, elementOf(b, dims_, at));
  };
  models::LeftOut leftOut;
  if (a->rule == Rule::WorkingCopy) leftOut = [this](Index s) { return excluded(s); };
  for (const models::RuleConflict& c :
       models::conflictsByRule(*run_.routine, problem_, dims_, cellBefore, leftOut)) {
    out.push_back({.s = c.s, .v = c.v, .i = c.i, .j = c.j});
  }
  return out;
}

// ---- the warnings, placed at their pairs ---------------------------------------------------

std::size_t Classifier::markOf(const ArraySpec& a, const CellAddress& at) const {
  const Index i = std::min(at.i, at.j);
  const Index j = std::max(at.i, at.j);
  return static_cast<std::size_t>(elementOf(a, dims_, {.s = at.s, .i = i, .j = j, .v = at.v}) - 1);
}

void Classifier::placeWarnings() {
  reconciled_ = reconciled();
  if (reconciled_ == nullptr) return;
  if (reconciled_->rule == Rule::WorkingCopy) {
    std::vector<Index> x;
    for (Index s = 1; s <= dims_.nset; ++s) x.push_back(excluded(s));
    excluded_ = std::move(x);
  }
  conflicts_.assign(host_.find(*reconciled_)->block.size(), false);
  for (const PairWarning& w : readWarnings(unplaced_)) {
    if (w.s < 1 || w.s > dims_.nset || w.i < 1 || w.j > dims_.n || w.i >= w.j || w.v < 1 ||
        w.v > reconciled_->width) {
      continue;
    }
    conflicts_[markOf(*reconciled_, {.s = w.s, .i = w.i, .j = w.j, .v = w.v})] = true;
  }
}

std::vector<PairWarning> Classifier::pairWarnings() const {
  std::size_t unplaced = 0;
  return reconciled_ == nullptr ? std::vector<PairWarning>{} : readWarnings(unplaced);
}

std::vector<PairWarning> Classifier::readWarnings(std::size_t& unplaced) const {
  unplaced = 0;
  const models::NamedComponents names(problem_);
  // Every gate call of a routine that reconciles pairs is about a pair; a printed one names it,
  // with its value and data set.
  // A million warnings are a million pairs: what was read is kept once, in `read`, with the
  // calls whose record named none marked in `unread`.
  std::vector<PairWarning> read;
  std::vector<bool> unread;
  read.reserve(run_.gateCalls.size());
  unread.reserve(run_.gateCalls.size());
  const auto& services = run_.services;
  for (std::size_t k = 0; k < services.size(); ++k) {
    if (services[k].service != "HOST_MSGCHECK") continue;
    std::optional<PairWarning> w;
    if (const PrintLog::Print* print = run_.printAfter(k)) {
      w = models::readPairWarning(names, print->issued);
      if (w && (w->v == 0 || w->s == 0)) w.reset();
    }
    read.push_back(w.value_or(PairWarning{}));
    unread.push_back(!w);
  }
  const bool allRead = std::none_of(unread.begin(), unread.end(), [](bool u) { return u; });
  // The rule stands in for what no record names: warnings the gate declined, and with the
  // suppression switch (the library then asks nothing) every conflict. It is taken only where
  // it agrees with every warning that was read.
  const bool needRule = !allRead || (read.empty() && problem_.host.suppressionSwitch == 100);
  std::vector<PairWarning> rule;
  if (needRule) rule = conflictsByRule();
  bool ruleFits = needRule && (read.empty() || rule.size() == read.size());
  for (std::size_t k = 0; ruleFits && k < read.size(); ++k) {
    ruleFits = unread[k] || read[k] == rule[k];
  }
  if (ruleFits) return rule;
  if (allRead) return read;
  std::vector<PairWarning> placed;
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (unread[k]) {
      ++unplaced;
    } else {
      placed.push_back(read[k]);
    }
  }
  return placed;
}

bool Classifier::conflict(const ArraySpec& a, const CellAddress& at) const {
  if (&a != reconciled_ || at.i == at.j) return false;
  return conflicts_[markOf(a, at)];
}

// ---- the categories ------------------------------------------------------------------------

Classifier::PairValue Classifier::pairValue(const ArraySpec& a, Index s, int v) const {
  PairValue value;
  value.array = &a;
  value.v = v;
  value.n = static_cast<std::size_t>(dims_.n);
  value.width = static_cast<std::size_t>(a.width);
  const auto firstOf = [&](const ArraySpec& b) {
    return static_cast<std::size_t>(elementOf(b, dims_, {.s = s, .i = 1, .j = 1, .v = v}) - v) /
           static_cast<std::size_t>(b.width);
  };
  value.first = firstOf(a);
  value.cells = run_.valueCells(indexOf(a), v, a.width);
  value.given = givenOf(a);
  if (&a == reconciled_) value.conflicts = &conflicts_;
  if (a.rule == Rule::WorkingCopy) {
    if (const ArraySpec* src = sourceOf(a); src != nullptr) {
      value.hasSource = true;
      value.source = run_.valueCells(indexOf(*src), v, src->width);
      value.sourceFirst = firstOf(*src);
      value.excluded = excluded(s);
    }
  }
  return value;
}

Category Classifier::workingCopy(const PairValue& c, Index i, Index j) const {
  if (!c.hasSource) return Category::Untouched;
  const Index x = c.excluded;
  if (x != 0 && (i == x || j == x)) return Category::NotPart;
  const auto sourceBits = [&](Index a, Index b) {
    const std::size_t p = c.pair(a, b) - c.first + c.sourceFirst;
    return c.source.before[p * c.source.beforeStride];
  };
  const std::int64_t mine = sourceBits(i, j);
  const std::int64_t theirs = sourceBits(j, i);
  const double y = std::bit_cast<double>(mine);
  const double z = std::bit_cast<double>(theirs);
  if (i == j) return y == 0 ? Category::Absent : Category::Untouched;
  if (c.conflict(i, j)) return i < j ? Category::Kept : Category::Overwritten;
  const std::int64_t now = c.afterBits(c.pair(i, j));
  if (now == mine) {
    if (y == 0 && z == 0) return Category::Absent;
    return y == z ? Category::Equal : Category::Untouched;
  }
  if (now == theirs) return Category::Filled;
  return Category::Absent;  // two zero sides of different signs: the copy holds 0
}

// A cell of a pair whose two sides the routine may make agree, from what was observed: a
// conflict where the library warned, a fill where it changed the cell without a warning, else
// equal (the library's comparison), left as given, or not given on either side.
Category Classifier::pairCategory(const PairValue& c, Index i, Index j) const {
  const ArraySpec& a = *c.array;
  if (i == j && !a.diagonal) return Category::NotPart;
  const std::size_t p = c.pair(i, j);
  const std::size_t mp = c.pair(j, i);
  const std::int64_t was = c.beforeBits(p);
  const std::int64_t now = c.afterBits(p);
  const bool ch = was != now;
  // Unchanged and no conflict: equal as the library compares, else left as given (the other
  // side may have taken this one's value); not given at all where the file gives neither side.
  auto unchanged = [&] {
    if (!c.givenInFile(p) && !c.givenInFile(mp)) return Category::Absent;
    return std::bit_cast<double>(was) == std::bit_cast<double>(c.beforeBits(mp))
               ? Category::Equal
               : Category::Untouched;
  };
  switch (a.rule) {
    case Rule::Symmetric:
      if (i == j) break;
      if (c.conflict(i, j)) return i < j ? Category::Kept : Category::Overwritten;
      if (ch) return Category::Filled;
      return unchanged();
    case Rule::SignedFill:
      if (i == j) break;
      if (ch) return Category::Filled;
      return unchanged();
    case Rule::Defaults:
      if (ch) return Category::Default;
      break;
    case Rule::WorkingCopy:
      return workingCopy(c, i, j);
    case Rule::Plain:
    case Rule::Fill:
      if (a.role == Role::Result) {
        if (ch) return Category::Set;
        if (std::bit_cast<double>(now) == 0) return Category::Absent;
        return a.everyCell ? Category::Set : Category::Untouched;
      }
      if (ch) return Category::Set;
      break;
  }
  return std::bit_cast<double>(now) == 0 && !c.givenInFile(p) ? Category::Absent
                                                              : Category::Untouched;
}

Category Classifier::classify(const ArraySpec& a, const CellAddress& at) const {
  if (a.layout == Layout::Pair || a.layout == Layout::TauPair) {
    return pairCategory(pairValue(a, at.s, static_cast<int>(at.v)), at.i, at.j);
  }
  const Index e = elementOf(a, dims_, at);
  if (changed(a, e)) return a.rule == Rule::Fill ? Category::Default : Category::Set;
  if (a.role == Role::Result && a.everyCell) return Category::Set;
  const double x = after(a, e);
  const double marker = problem_.host.marker;
  if (a.fill == Fill::Marker && (x == marker || x == -marker)) return Category::Absent;
  if (a.role == Role::Result && x == 0) return Category::Absent;
  return Category::Untouched;
}

}  // namespace vorax::cli
