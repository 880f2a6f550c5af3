#include "report/report.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "core/numbers.hpp"
#include "core/threads.hpp"
#include "models/model.hpp"

namespace vorax::cli {

std::uint8_t Cells::pack(const Cell& c) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c.category) | (c.used ? kUsed : 0) |
                                   (c.changed ? kChanged : 0) | (c.givenBlank ? kGivenBlank : 0));
}

namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace

double Cells::listed(const std::vector<std::uint32_t>& at, const std::vector<double>& values,
                     std::size_t k, double otherwise) {
  const auto found = std::lower_bound(at.begin(), at.end(), static_cast<std::uint32_t>(k));
  return found != at.end() && *found == k ? values[static_cast<std::size_t>(found - at.begin())]
                                          : otherwise;
}

// The value before of a cell that changed (else it has the bits of the value after).
void Cells::keepBefore(std::size_t k, const Cell& c) {
  const auto column = static_cast<std::uint32_t>(k);
  // Cells set in column order: past every cell listed so far.
  if (changedAt_.empty() || changedAt_.back() < column) {
    if (c.changed) {
      changedAt_.push_back(column);
      before_.push_back(c.before);
    }
    return;
  }
  const auto at = std::lower_bound(changedAt_.begin(), changedAt_.end(), column);
  const auto place = at - changedAt_.begin();
  const bool listed = at != changedAt_.end() && *at == column;
  if (!c.changed) {
    if (listed) {
      changedAt_.erase(at);
      before_.erase(before_.begin() + place);
    }
    return;
  }
  if (listed) {
    before_[static_cast<std::size_t>(place)] = c.before;
    return;
  }
  changedAt_.insert(at, column);
  before_.insert(before_.begin() + place, c.before);
}

void Cells::unfinish() {
  if (after_.size() == marks_.size()) return;
  after_.assign(marks_.size(), common_);
  for (std::size_t o = 0; o < otherAt_.size(); ++o) {
    after_[otherAt_[o]] = otherAfter_[o];
    marks_[otherAt_[o]] &= static_cast<std::uint8_t>(~kOther);
  }
  std::vector<std::uint32_t>().swap(otherAt_);
  std::vector<double>().swap(otherAfter_);
}

void Cells::push_back(const Cell& c) {
  unfinish();
  after_.push_back(c.after);
  marks_.push_back(pack(c));
  keepBefore(marks_.size() - 1, c);
}

void Cells::set(std::size_t k, const Cell& c) {
  unfinish();
  after_[k] = c.after;
  marks_[k] = pack(c);
  keepBefore(k, c);
}

void Cells::finish() {
  unfinish();
  // The value most cells hold, if one holds more than half (a majority vote), kept once with
  // the others listed, when that is smaller.
  std::uint64_t candidate = 0;
  std::size_t votes = 0;
  for (const double x : after_) {
    if (votes == 0) candidate = bitsOf(x);
    if (bitsOf(x) == candidate) {
      ++votes;
    } else {
      --votes;
    }
  }
  std::size_t others = 0;
  for (const double x : after_) others += bitsOf(x) != candidate;
  if (!after_.empty() && others * 12 < after_.size() * 8) {
    common_ = std::bit_cast<double>(candidate);
    otherAt_.reserve(others);
    otherAfter_.reserve(others);
    for (std::size_t k = 0; k < after_.size(); ++k) {
      if (bitsOf(after_[k]) == candidate) continue;
      marks_[k] |= kOther;
      otherAt_.push_back(static_cast<std::uint32_t>(k));
      otherAfter_.push_back(after_[k]);
    }
    std::vector<double>().swap(after_);
  } else {
    after_.shrink_to_fit();
  }
  marks_.shrink_to_fit();
  changedAt_.shrink_to_fit();
  before_.shrink_to_fit();
}
namespace {

using Json = nlohmann::ordered_json;

double realOf(std::int64_t bits) { return std::bit_cast<double>(bits); }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string count(std::size_t k) { return countText(k); }

std::string plural(std::size_t k, const std::string& one, const std::string& many) {
  return count(k) + " " + (k == 1 ? one : many);
}

std::string plural(std::size_t k, const std::string& word) { return plural(k, word, word + "s"); }

void summarize(RoutineReport& report);

// A mark per cell of an array, a bit each. The bands of a table, made at once, mark their cells
// at once: a run of marks is set a word at a time, each word with an atomic OR, since two bands
// may share a word.
class Marks {
 public:
  explicit Marks(std::size_t cells = 0) : words_((cells + 63) / 64, 0) {}
  bool empty() const { return words_.empty(); }
  bool operator[](std::size_t e) const { return (words_[e / 64] & bit(e)) != 0; }
  void set(std::size_t e) { words_[e / 64] |= bit(e); }
  // Cells from, from + step, ... (`count` of them), from any thread.
  void setRun(std::size_t from, std::size_t count, std::size_t step) {
    std::size_t word = from / 64;
    std::uint64_t bits = 0;
    for (std::size_t c = 0, e = from; c < count; ++c, e += step) {
      if (e / 64 != word) {
        orInto(word, bits);
        word = e / 64;
        bits = 0;
      }
      bits |= bit(e);
    }
    if (bits != 0) orInto(word, bits);
  }

 private:
  static std::uint64_t bit(std::size_t e) { return std::uint64_t{1} << (e % 64); }
  void orInto(std::size_t word, std::uint64_t bits) {
    std::atomic_ref<std::uint64_t>(words_[word]).fetch_or(bits, std::memory_order_relaxed);
  }
  std::vector<std::uint64_t> words_;
};

class Builder {
 public:
  Builder(const Problem& p, const Host& h, const RoutineRun& run, const Display& display)
      : p_(p), h_(h), run_(run), d_(p.dims()), c_(p, h, run), display_(display) {}

  RoutineReport build() {
    RoutineReport report{&run_, {}, {}, {}, run_.prints.size(), 0, 0, {}, {}};
    const RoutineSpec& r = *run_.routine;
    const bool hasSets = std::any_of(r.arrays.begin(), r.arrays.end(), [](const ArraySpec& a) {
      return a.show != Show::Never && perDataSet(a.layout);
    });
    const Index sets = hasSets ? d_.nset : 1;
    for (Index s = 1; s <= sets; ++s) {
      bool componentTableDone = false;
      for (const ArraySpec& a : r.arrays) {
        if (a.show == Show::Never) continue;
        switch (a.layout) {
          case Layout::Component:
          case Layout::ComponentOnce:
            if (!componentTableDone) componentTable(report, s);
            componentTableDone = true;
            break;
          case Layout::Pair:
          case Layout::TauPair:
            for (int v : a.shownValues) pairTable(report, a, v, s);
            break;
          case Layout::ComponentGroup:
            groupTable(report, a, s);
            break;
          case Layout::Record:
            recordTable(report, a, s);
            break;
          case Layout::Group:
          case Layout::ElementList:
            break;
        }
      }
    }
    changes(report);
    notes(report);
    summarize(report);
    return report;
  }

 private:
  std::size_t indexOf(const ArraySpec& a) const {
    if (&a != lastArray_) {
      const PlacedArray* placed = h_.find(a);
      lastArray_ = &a;
      lastIndex_ = static_cast<std::size_t>(placed - h_.arrays().data());
    }
    return lastIndex_;
  }

  // The marks of the cells of `a` that a table shows; nullptr where none are kept: only the
  // arrays the routine writes can change, the others are not marked.
  Marks* shownMarks(const ArraySpec& a) {
    if (shown_.empty()) {
      shown_.resize(h_.arrays().size());
      for (std::size_t k = 0; k < shown_.size(); ++k)
        shown_[k] = Marks(run_.copied(k) ? h_.arrays()[k].block.size() : 0);
    }
    auto& marks = shown_[indexOf(a)];
    return marks.empty() ? nullptr : &marks;
  }

  void markShown(const ArraySpec& a, Index e) {
    if (Marks* marks = shownMarks(a)) marks->set(static_cast<std::size_t>(e - 1));
  }

  bool wasShown(std::size_t k, Index e) const {
    return !shown_.empty() && !shown_[k].empty() && shown_[k][static_cast<std::size_t>(e - 1)];
  }

  // What a pair table of value v holds, as its title names it: the value's name, "value 3" for
  // a value the definition does not name, the array's title for a one-value array.
  static std::string shownValue(const ArraySpec& a, int v) {
    if (a.width == 1) return std::string(a.title);
    const std::string name = valueName(a, v);
    const std::string number = "value " + std::to_string(v);
    return name != "v" + std::to_string(v) ? name : number;
  }

  Cell cell(const ArraySpec& a, const CellAddress& at) {
    const Index e = element(a, at);
    Cell c;
    c.before = c_.before(a, e);
    c.after = c_.after(a, e);
    c.changed = c_.changed(a, e);
    c.category = c_.classify(a, at);
    c.givenBlank = c.category == Category::Filled && a.rule == Rule::Symmetric &&
                   c_.givenInFile(a, e) && c.before != 0;
    markShown(a, e);
    return c;
  }

  bool anyChange(const ArraySpec& a, const std::vector<Index>& elements) const {
    return std::any_of(elements.begin(), elements.end(), [&](Index e) { return c_.changed(a, e); });
  }

  // An array shown only when the routine changes it is left out of a table whose cells
  // (`collect` lists them) it left as they were.
  template <typename Collect>
  bool unchanged(const ArraySpec& a, Collect collect) const {
    if (a.show != Show::WhenChanged) return false;
    std::vector<Index> elements;
    collect(elements);
    return !anyChange(a, elements);
  }

  std::string id(Index i) const { return p_.components[static_cast<std::size_t>(i - 1)].id; }

  std::string ofDataSet(const ArraySpec& a, Index s) const {
    return perDataSet(a.layout) ? ", data set " + std::to_string(s) : "";
  }

  Table begin(const ArraySpec& a, std::string title, Index s, std::string corner) const {
    Table t;
    t.title = std::move(title);
    t.array = std::string(a.title);
    t.slot = a.slot;
    t.dataset = perDataSet(a.layout) ? s : 0;
    t.corner = std::move(corner);
    return t;
  }

  void componentTable(RoutineReport& report, Index s) {
    const RoutineSpec& r = *run_.routine;
    std::vector<const ArraySpec*> columns;
    for (const ArraySpec& a : r.arrays) {
      if (a.show == Show::Never) continue;
      if (a.layout != Layout::Component && a.layout != Layout::ComponentOnce) continue;
      if (unchanged(a, [&](std::vector<Index>& elements) {
            for (Index i = 1; i <= d_.n; ++i) elements.push_back(element(a, {.s = s, .i = i}));
          })) {
        continue;
      }
      columns.push_back(&a);
    }
    if (columns.empty() || d_.n == 0) return;
    Table t = begin(*columns.front(), "components, data set " + std::to_string(s), s, "component");
    t.array = "";
    t.slot = 0;
    for (const ArraySpec* a : columns) t.columns.emplace_back(a->title);
    for (Index i = 1; i <= d_.n; ++i) {
      Table::Row row{id(i), {}};
      for (const ArraySpec* a : columns) row.cells.push_back(cell(*a, {.s = s, .i = i}));
      t.rows.push_back(std::move(row));
    }
    add(report, std::move(t));
  }

  Index element(const ArraySpec& a, const CellAddress& at) const { return elementOf(a, d_, at); }

  // A table complete: its rows made compact, and added to the routine's.
  static void add(RoutineReport& report, Table t) {
    for (Table::Row& row : t.rows) row.cells.finish();
    report.tables.push_back(std::move(t));
  }

  void pairTable(RoutineReport& report, const ArraySpec& a, int v, Index s) {
    if (d_.n == 0) return;
    if (!perDataSet(a.layout) && s > 1) return;
    const Classifier::PairValue pv = c_.pairValue(a, s, v);
    if (a.show == Show::WhenChanged && !anyChange(pv)) return;
    std::string title(a.title);
    const std::string value = shownValue(a, v);
    if (a.width > 1) {
      const std::string number = "value " + std::to_string(v);
      title += ": " + (value != number ? value + " (" + number + ")" : number);
    }
    Table t = begin(a, title + ofDataSet(a, s), s, "i \\ j");
    t.pairs = true;
    t.value = value;
    for (Index j = 1; j <= d_.n; ++j) t.columns.push_back(id(j));
    const auto n = static_cast<std::size_t>(d_.n);
    t.rows.reserve(n);
    for (Index i = 1; i <= d_.n; ++i) t.rows.push_back(Table::Row{id(i), Cells()});
    // The cells in tiles of 16 rows by 64 columns, each column of a tile in the array's own
    // order (the first component running fastest): a pair's cells and those of its other side,
    // a row apart in the array, are then both read from runs at hand. Each row's cells are
    // still set in column order. A band of rows is made compact as soon as its tiles are done,
    // so that only the bands at work (64 rows on four threads) are ever held a full value a
    // cell. Bands share nothing they write but words of the marks of the cells shown (the
    // classifier only reads), so that several are made at once.
    constexpr Index kBand = 16;
    constexpr Index kTile = 64;
    const auto bands = (n + kBand - 1) / kBand;
    Marks* shown = shownMarks(a);
    inParts(bands, [&](std::size_t band) {
      const Index ib = 1 + static_cast<Index>(band) * kBand;
      const Index iEnd = std::min(d_.n, ib + kBand - 1);
      for (Index i = ib; i <= iEnd; ++i) t.rows[static_cast<std::size_t>(i - 1)].cells = Cells(n);
      for (Index jb = 1; jb <= d_.n; jb += kTile) {
        const Index jEnd = std::min(d_.n, jb + kTile - 1);
        for (Index j = jb; j <= jEnd; ++j) {
          const auto k = static_cast<std::size_t>(j - 1);
          for (Index i = ib; i <= iEnd; ++i) {
            Cells& cells = t.rows[static_cast<std::size_t>(i - 1)].cells;
            if (i == j && !a.diagonal) {
              cells.set(k, Cell{.used = false, .category = Category::NotPart});
              continue;
            }
            const std::size_t p = pv.pair(i, j);
            const std::int64_t was = pv.beforeBits(p);
            const std::int64_t now = pv.afterBits(p);
            Cell c;
            c.before = realOf(was);
            c.after = realOf(now);
            c.changed = was != now;
            c.category = c_.pairCategory(pv, i, j);
            c.givenBlank = c.category == Category::Filled && a.rule == Rule::Symmetric &&
                           pv.givenInFile(p) && c.before != 0;
            cells.set(k, c);
          }
        }
      }
      for (Index i = ib; i <= iEnd; ++i) t.rows[static_cast<std::size_t>(i - 1)].cells.finish();
      // The band's cells of each column, a run in the array: marked but for the diagonal.
      if (shown == nullptr) return;
      const auto run = [&](Index from, Index to, Index j) {
        if (from <= to) {
          shown->setRun(pv.element(pv.pair(from, j)), static_cast<std::size_t>(to - from + 1),
                        pv.width);
        }
      };
      for (Index j = 1; j <= d_.n; ++j) {
        if (a.diagonal || j < ib || j > iEnd) {
          run(ib, iEnd, j);
        } else {
          run(ib, j - 1, j);
          run(j + 1, iEnd, j);
        }
      }
    });
    report.tables.push_back(std::move(t));
  }

  // Whether the routine changed any cell of a pair table.
  bool anyChange(const Classifier::PairValue& pv) const {
    for (Index j = 1; j <= d_.n; ++j) {
      for (Index i = 1; i <= d_.n; ++i) {
        if (i == j && !pv.array->diagonal) continue;
        const std::size_t p = pv.pair(i, j);
        if (pv.beforeBits(p) != pv.afterBits(p)) return true;
      }
    }
    return false;
  }

  void groupTable(RoutineReport& report, const ArraySpec& a, Index s) {
    if (d_.n == 0 || d_.groups == 0) return;
    auto at = [&](Index i, Index k) { return CellAddress{.s = s, .i = i, .k = k}; };
    if (unchanged(a, [&](std::vector<Index>& elements) {
          for (Index i = 1; i <= d_.n; ++i) {
            for (Index k = 1; k <= d_.groups; ++k) elements.push_back(element(a, at(i, k)));
          }
        })) {
      return;
    }
    Table t = begin(a, std::string(a.title) + ofDataSet(a, s), s, "component \\ group");
    t.value = std::string(a.title);
    for (const std::string& g : p_.groups) t.columns.push_back(g);
    for (Index i = 1; i <= d_.n; ++i) {
      Table::Row row{id(i), {}};
      for (Index k = 1; k <= d_.groups; ++k) row.cells.push_back(cell(a, at(i, k)));
      t.rows.push_back(std::move(row));
    }
    add(report, std::move(t));
  }

  void recordTable(RoutineReport& report, const ArraySpec& a, Index s) {
    if (d_.n == 0) return;
    const int chunk = a.rowChunk > 0 ? a.rowChunk : a.width;
    Table t = begin(a, std::string(a.title) + ofDataSet(a, s), s,
                    a.rowChunk > 0 ? "component, block" : "component");
    t.value = std::string(a.title);
    for (int c = 1; c <= chunk; ++c) {
      t.columns.push_back(a.rowChunk > 0 ? std::to_string(c) : valueName(a, c));
    }
    for (Index i = 1; i <= d_.n; ++i) {
      for (int first = 1; first <= a.width; first += chunk) {
        Table::Row row{id(i), {}};
        if (a.rowChunk > 0) row.label += " " + std::to_string((first - 1) / chunk + 1);
        for (int c = first; c < first + chunk; ++c) {
          row.cells.push_back(cell(a, {.s = s, .i = i, .v = c}));
        }
        t.rows.push_back(std::move(row));
      }
    }
    add(report, std::move(t));
  }

  // What cell `element` of an array holds, in the model's terms.
  std::string where(const ArraySpec& a, Index element) const {
    const CellAddress at = locate(a, d_, element);
    const std::string set = perDataSet(a.layout) ? ", data set " + std::to_string(at.s) : "";
    auto group = [&](Index k) {
      return k >= 1 && k <= d_.groups ? p_.groups[static_cast<std::size_t>(k - 1)]
                                      : std::to_string(k);
    };
    switch (a.layout) {
      case Layout::Pair:
      case Layout::TauPair:
        return "pair (" + id(at.i) + ", " + id(at.j) + ")" +
               (a.width > 1 ? ", " + valueName(a, static_cast<int>(at.v)) : "") + set;
      case Layout::Component:
      case Layout::ComponentOnce:
        return "component " + id(at.i) + set;
      case Layout::Record:
        return "component " + id(at.i) + ", cell " + std::to_string(at.v) + set;
      case Layout::Group:
        return "group " + group(at.k) + set;
      case Layout::ComponentGroup:
        return "component " + id(at.i) + ", group " + group(at.k) + set;
      case Layout::ElementList:
        return "component " + id(at.i) + ", entry " + std::to_string(at.e) + set;
    }
    return "";
  }

  void changes(RoutineReport& report) {
    const RoutineSpec& r = *run_.routine;
    for (std::size_t k = 0; k < h_.arrays().size(); ++k) {
      const PlacedArray& placed = h_.arrays()[k];
      bool writes = false;
      bool uses = false;
      for (const ArraySpec& a : r.arrays) {
        if (h_.find(a) != &placed) continue;
        uses = true;
        writes = writes || a.role != Role::Read;
      }
      if (run_.foreignChanged[k] || run_.uncopiedChanged[k]) {
        Change c;
        c.area = std::string(placed.array->title);
        c.slot = placed.array->slot;
        const std::string what = run_.uncopiedChanged[k]
                                     ? "cells of values this routine does not write"
                                 : uses ? "cells of an array this routine only reads"
                                        : "cells of an array this routine does not use";
        c.where =
            what + " (not copied before it ran, so which cells and what they held is not known)";
        c.unknown = true;
        ++report.unexpected;
        report.changes.push_back(std::move(c));
        if (run_.foreignChanged[k]) continue;
      }
      if (!run_.copied(k)) continue;
      run_.forEachChange(k, [&](Index e, std::int64_t was, std::int64_t now) {
        ++report.changed;
        // A cell of one of the routine's tables is told there.
        if (writes && wasShown(k, e)) return;
        Change c;
        c.area = std::string(placed.array->title);
        c.slot = placed.array->slot;
        c.element = e;
        c.where = where(*placed.array, c.element);
        c.before = was;
        c.after = now;
        c.expected = writes;
        c.shown = wasShown(k, c.element);
        if (!c.expected) ++report.unexpected;
        report.changes.push_back(std::move(c));
      });
    }
    const auto& names = Host::fixedAreaNames();
    for (std::size_t k = 0; k < names.size(); ++k) {
      const auto& before = run_.before.areas[k];
      const auto& after = run_.after.areas[k];
      for (std::size_t e = 0; e < before.size(); ++e) {
        if (before[e] == after[e]) continue;
        ++report.changed;
        Change c;
        c.area = names[k];
        c.element = static_cast<Index>(e) + 1;
        c.where = "cell " + std::to_string(e + 1);
        c.real = names[k] == "HOST_RCON";
        c.before = before[e];
        c.after = after[e];
        ++report.unexpected;
        report.changes.push_back(std::move(c));
      }
    }
  }

  // ---- vorax's own explanation of each warning -------------------------------------------

  // What the model's explanations see of the run (its file in cli/models/ says what to say).
  class Facts : public RunFacts {
   public:
    Facts(const Builder& b, const RoutineReport& report) : b_(b), report_(report) {
      const RoutineRun& run = b_.run_;
      printOf_.assign(run.gateCalls.size(), kNone);
      for (std::size_t c = 0; c < run.services.size(); ++c) {
        if (run.services[c].service == "HOST_MSGCHECK" && run.services[c].index < printOf_.size() &&
            run.printAfter(c) != nullptr) {
          printOf_[run.services[c].index] = static_cast<std::uint32_t>(run.services[c + 1].index);
        }
      }
    }
    const Problem& problem() const override { return b_.p_; }
    const RoutineSpec& routine() const override { return *b_.run_.routine; }
    Dims dims() const override { return b_.d_; }
    std::size_t gateCalls() const override { return b_.run_.gateCalls.size(); }
    const refhost::GateCall& gateCall(std::size_t k) const override { return b_.run_.gateCalls[k]; }
    const std::vector<std::string>* printed(std::size_t k) const override {
      return printOf_[k] == kNone ? nullptr : &b_.run_.prints[printOf_[k]].issued;
    }
    double before(const ArraySpec& a, const CellAddress& at) const override {
      if (a.layout != Layout::Pair && a.layout != Layout::TauPair) {
        return b_.c_.before(a, b_.element(a, at));
      }
      // An explanation's rule reads both sides of every pair, value by value: each value of
      // the array and data set looked up once.
      if (&a != pairArray_ || at.s != pairSet_) {
        pairArray_ = &a;
        pairSet_ = at.s;
        pairValues_.clear();
      }
      const auto v = static_cast<std::size_t>(at.v);
      if (pairValues_.size() < v) pairValues_.resize(v);
      std::optional<Classifier::PairValue>& pv = pairValues_[v - 1];
      if (!pv) pv = b_.c_.pairValue(a, at.s, static_cast<int>(at.v));
      return std::bit_cast<double>(pv->beforeBits(pv->pair(at.i, at.j)));
    }
    double after(const ArraySpec& a, const CellAddress& at) const override {
      return b_.c_.after(a, b_.element(a, at));
    }
    int table(const ArraySpec& a, Index s, int v) const override {
      const std::string value = shownValue(a, v);
      for (std::size_t k = 0; k < report_.tables.size(); ++k) {
        const Table& t = report_.tables[k];
        if (t.slot == a.slot && t.array == a.title && t.pairs &&
            (t.dataset == s || t.dataset == 0) && t.value == value) {
          return static_cast<int>(k);
        }
      }
      return -1;
    }
    std::string shownValue(const ArraySpec& a, int v) const override {
      return Builder::shownValue(a, v);
    }
    std::string number(double x) const override { return displayNumber(x, b_.display_); }

   private:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    const Builder& b_;
    const RoutineReport& report_;
    std::vector<std::uint32_t> printOf_;  // by gate call: its print, or kNone
    // The values of the pair array and data set last read, by value.
    mutable const ArraySpec* pairArray_ = nullptr;
    mutable Index pairSet_ = 0;
    mutable std::vector<std::optional<Classifier::PairValue>> pairValues_;
  };

  void notes(RoutineReport& report) const {
    const std::size_t calls = run_.gateCalls.size();
    const ModelRules* rules = run_.routine->rules;
    if (rules == nullptr || rules->explain == nullptr) {
      report.notes.blank(calls);
      return;
    }
    // Each explanation is packed as it is made; one per gate call past the last is not kept.
    const bool agrees = rules->explain(Facts(*this, report), [&report, calls](Explanation&& e) {
      if (report.notes.size() <= calls) {
        report.notes.push_back({std::move(e.text), e.table, e.row, e.column});
      }
    });
    // The routine asks the gate once per occurrence, in loop order; where the two lists do not
    // match (a library that behaves otherwise) nothing is explained rather than something wrong.
    if (!agrees || report.notes.size() != calls) report.notes.blank(calls);
  }

  const Problem& p_;
  const Host& h_;
  const RoutineRun& run_;
  Dims d_;
  Classifier c_;
  Display display_;
  std::vector<Marks> shown_;  // per placed array: cells in a table
  mutable const ArraySpec* lastArray_ = nullptr;
  mutable std::size_t lastIndex_ = 0;
};

// ---- text -----------------------------------------------------------------------------------

bool conflict(const Cell& c) {
  return c.used && (c.category == Category::Kept || c.category == Category::Overwritten);
}

std::string cellText(const Cell& c, const Display& d) {
  if (!c.used) return "-";
  std::string s = displayNumber(c.after, d);
  if (c.changed) {
    std::string b = displayNumber(c.before, d);
    if (b == s) {  // rounded alike: every digit
      s = displayNumber(c.after, {0, d.marker});
      b = displayNumber(c.before, {0, d.marker});
    }
    s += " <- " + b;
  }
  // Both sides of a conflict, the first side's kept value too, carry the mark the legend tells.
  if (conflict(c)) s += " !";
  return s;
}

std::string changeValue(const Change& c, std::int64_t bits, const Display& d) {
  return c.real ? displayNumber(realOf(bits), d) : std::to_string(bits);
}

void writeTable(std::ostream& out, const Table& t, const Display& d) {
  std::vector<std::vector<std::string>> grid;
  grid.push_back({t.corner});
  for (const std::string& c : t.columns) grid.back().push_back(c);
  for (const Table::Row& row : t.rows) {
    grid.push_back({row.label});
    for (const Cell& c : row.cells) grid.back().push_back(cellText(c, d));
  }
  std::vector<std::size_t> width(t.columns.size() + 1, 0);
  for (const auto& line : grid) {
    for (std::size_t k = 0; k < line.size(); ++k) width[k] = std::max(width[k], line[k].size());
  }
  out << "\n" << t.title << "\n";
  for (const auto& line : grid) {
    std::string text = " ";
    for (std::size_t k = 0; k < line.size(); ++k) {
      text += " " + line[k];
      if (k + 1 < line.size()) text += std::string(width[k] - line[k].size() + 1, ' ');
    }
    out << rtrim(text) << "\n";
  }
}

std::string gateName(const std::string& name) { return "\"" + name + "\""; }

std::string gateAnswers(const HostControls& h) {
  std::string s;
  for (std::int64_t a : h.gateAnswers) s += std::to_string(a) + ", ";
  if (s.empty()) return std::to_string(h.gateThereafter) + " to every call";
  return s + "then " + std::to_string(h.gateThereafter);
}

// A line broken after "; " or ", " to keep within 100 columns, continued at `indent`.
std::string wrapped(const std::string& line, std::size_t indent) {
  constexpr std::size_t kWidth = 100;
  std::string out;
  std::string rest = line;
  while (rest.size() > kWidth) {
    // A blank outside parentheses, best after "; ", else after ", ", else any.
    std::size_t best[3] = {0, 0, 0};
    std::size_t anyBlank = 0;  // the last blank, inside parentheses too
    int depth = 0;
    bool bar = false;
    for (std::size_t k = 0; k <= kWidth && k < rest.size(); ++k) {
      const char ch = rest[k];
      if (ch == '(') ++depth;
      if (ch == ')') --depth;
      if (ch == '|') bar = !bar;  // |ln A| is one quantity
      if (ch != ' ' || k <= indent || bar) continue;
      // Never inside a formula or a quantity: "Tu + 10 = 410 K" stays on one line.
      const char next = k + 1 < rest.size() ? rest[k + 1] : ' ';
      const char after = k + 2 < rest.size() ? rest[k + 2] : ' ';
      const bool unit = next == 'K' && !std::isalpha(static_cast<unsigned char>(after));
      if (std::strchr("=+-<>", rest[k - 1]) != nullptr || std::strchr("=+-<>", next) != nullptr ||
          unit) {
        continue;
      }
      anyBlank = k;
      if (depth != 0) continue;
      const char before = rest[k - 1];
      best[before == ';' ? 0 : before == ',' ? 1 : 2] = k;
    }
    // A break after "; " or ", " unless it leaves the line less than two thirds full; else
    // at a blank outside parentheses, else at any blank.
    const std::size_t full = indent + 2 * (kWidth - indent) / 3;
    const std::size_t cut = best[0] > full   ? best[0]
                            : best[1] > full ? best[1]
                            : best[2] > full ? best[2]
                                             : anyBlank;
    if (cut == 0) break;
    out += rest.substr(0, cut) + "\n";
    rest = std::string(indent, ' ') + rest.substr(cut + 1);
  }
  return out + rest + "\n";
}

// "... and N more" after a list cut short.
void more(std::ostream& out, std::size_t k, const std::string& what, const std::string& where) {
  if (k > 0) out << "  ... and " << count(k) << " more " << what << " (" << where << ")\n";
}

void writeEvents(std::ostream& out, const Problem& p, const RoutineReport& report,
                 const ReportOptions& options) {
  const RoutineRun& run = *report.run;
  std::size_t parFetch = 0;
  std::int32_t traceUnit = 0;
  std::size_t traceCount = 0;
  std::size_t traceHidden = 0;
  // Past the first kWarnings warnings of a routine, only counted (--full shows them all).
  constexpr std::size_t kWarnings = 20;
  std::size_t warnings = 0;
  std::size_t hiddenWarnings = 0;
  std::size_t hiddenPrinted = 0;
  bool hiding = false;
  auto endTrace = [&] {
    if (traceCount > 0 && !options.traceFile.empty()) {
      out << "trace, unit " << traceUnit << ": " << count(traceCount) << " line"
          << (traceCount == 1 ? "" : "s") << " written to " << options.traceFile << "\n";
    }
    more(out, traceHidden, "trace lines", "--trace FILE writes them all; --full shows them");
    traceCount = 0;
    traceHidden = 0;
  };
  for (std::size_t k = 0; k < run.services.size(); ++k) {
    const ServiceLog::Entry call = run.services[k];
    if (call.service != "HOST_UNITWRITE") endTrace();
    if (call.service == "HOST_MSGCHECK") {
      const refhost::GateCall& g = run.gateCalls[call.index];
      const bool printed = run.printAfter(k) != nullptr;
      hiding = !options.full && ++warnings > kWarnings;
      if (hiding) {
        ++hiddenWarnings;
        hiddenPrinted += printed;
        continue;
      }
      out << "warning " << gateName(g.name) << " class " << g.messageClass << " number "
          << g.messageNumber << ": gate answered " << g.answer
          << (printed ? ", printed:" : ", not printed") << "\n";
      if (!printed && call.index < report.notes.size() &&
          !report.notes[call.index].explanation.empty()) {
        out << wrapped("  " + report.notes[call.index].explanation, 9);
      }
    } else if (call.service == "HOST_MSGPRINT") {
      if (hiding) continue;
      for (const std::string& record : run.prints[call.index].issued) {
        out << rtrim(record) << "\n";
      }
      // The gate call just before is the one this print answers.
      if (k > 0 && run.services[k - 1].service == "HOST_MSGCHECK") {
        const std::size_t g = run.services[k - 1].index;
        if (g < report.notes.size() && !report.notes[g].explanation.empty()) {
          out << wrapped("  " + report.notes[g].explanation, 9);
        }
      }
    } else if (call.service == "HOST_UNITWRITE") {
      const refhost::UnitLine& line = run.unitLines[call.index];
      if (traceCount > 0 && line.unit != traceUnit) endTrace();
      if (traceCount == 0) {
        traceUnit = line.unit;
        if (options.traceFile.empty()) out << "trace, unit " << line.unit << ":\n";
      }
      ++traceCount;
      if (options.traceFile.empty()) {
        if (options.full || traceCount <= kListLines) {
          out << line.text << "\n";
        } else {
          ++traceHidden;
        }
      }
    } else if (call.service == "HOST_PARFETCH") {
      const refhost::ParFetchCall& f = run.parFetchCalls[call.index];
      const std::int64_t sw =
          parFetch < p.alternativeFactorSwitch.size() ? p.alternativeFactorSwitch[parFetch] : 0;
      ++parFetch;
      out << "host service HOST_PARFETCH, data set " << f.datasetCell
          << ": alternative-factor switch " << sw << "\n";
    } else {
      out << "host service " << call.service << "\n";
    }
  }
  endTrace();
  if (hiddenWarnings > 0) {
    out << "... and " << plural(hiddenWarnings, "more warning") << " (" << count(hiddenPrinted)
        << " of them printed by the host; --full shows every one, --json lists them)\n";
  }
  if (run.gateCalls.empty() && run.prints.empty()) out << "no warnings\n";
}

std::string entryValue(const Cell& c, const Display& d) {
  if (!c.changed) return displayNumber(c.after, d) + " (kept)";
  std::string a = displayNumber(c.after, d);
  std::string b = displayNumber(c.before, d);
  if (a == b) {
    a = displayNumber(c.after, {0, d.marker});
    b = displayNumber(c.before, {0, d.marker});
  }
  return b + " -> " + a;
}

std::string entryWhy(const Table& t, std::size_t row, std::size_t col, const Cell& c,
                     const Display& d) {
  // Row i and column j hold the pair (i, j); its other side is (j, i).
  const std::string other =
      t.pairs ? "(" + t.columns[col] + ", " + t.rows[row].label + ")" : std::string();
  switch (c.category) {
    case Category::Filled:
      if (!t.pairs) return "filled";
      if (c.givenBlank) {
        return "given as " + displayNumber(c.before, d) +
               ", which the routine takes as not given; filled from " + other;
      }
      return "not given on this side; filled from " + other;
    case Category::Kept:
      return "conflict with " + other + "; this first side's value kept";
    case Category::Overwritten:
      return "conflict with " + other + "; overwritten with the first side's value";
    default:
      return std::string(categoryText(c.category));
  }
}

// The changed cells of a routine as a list, for problems too large for matrices to read.
void writeList(std::ostream& out, const RoutineReport& report, const ReportOptions& options) {
  const Display& d = options.display;
  std::size_t lines = 0;
  std::size_t hidden = 0;
  bool heading = false;
  for (const Table& t : report.tables) {
    if (!t.sameAs.empty()) continue;
    bool tableHeading = false;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      const Cells& cells = t.rows[r].cells;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells.changed(c) && cells.category(c) != Category::Kept) continue;
        const Cell cell = cells[c];
        if (!options.full && lines >= kListLines) {
          ++hidden;
          continue;
        }
        if (!heading) out << "\nchanged cells:\n";
        heading = true;
        if (!tableHeading) out << "  " << t.title << "\n";
        tableHeading = true;
        const std::string at = t.pairs ? "(" + t.rows[r].label + ", " + t.columns[c] + ")"
                                       : t.rows[r].label + ", " + t.columns[c];
        out << wrapped("    " + at + ": " + entryValue(cell, d) + "  " + entryWhy(t, r, c, cell, d),
                       6);
        ++lines;
      }
    }
  }
  more(out, hidden, "changed cells", "--full shows every table; --json and --csv give every cell");
}

void writeChanges(std::ostream& out, const RoutineReport& report, const ReportOptions& options) {
  const Display& d = options.display;
  std::size_t lines = 0;
  std::size_t hidden = 0;
  bool heading = false;
  for (const Change& c : report.changes) {
    if (c.shown || !c.expected) continue;
    if (!options.full && lines >= kListLines) {
      ++hidden;
      continue;
    }
    if (!heading) out << "\nother cells changed:\n";
    heading = true;
    out << "  " << c.area << ", " << c.where << ": " << changeValue(c, c.after, d) << " <- "
        << changeValue(c, c.before, d) << "\n";
    ++lines;
  }
  more(out, hidden, "cells", "--full lists them all");
  heading = false;
  lines = 0;
  hidden = 0;
  for (const Change& c : report.changes) {
    if (c.expected) continue;
    if (!options.full && lines >= kListLines) {
      ++hidden;
      continue;
    }
    if (!heading) out << "\nunexpected changes (cells this routine does not write):\n";
    heading = true;
    if (c.unknown) {
      out << "  " << c.area << " (slot " << c.slot << "): " << c.where << "\n";
      ++lines;
      continue;
    }
    out << "  " << c.area << (c.slot >= 0 ? " (slot " + std::to_string(c.slot) + ")" : "") << ", "
        << c.where << ": " << changeValue(c, c.after, d) << " <- " << changeValue(c, c.before, d)
        << "\n";
    ++lines;
  }
  more(out, hidden, "unexpected changes", "--full lists them all");
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) s += k + 1 == names.size() ? " and " : ", ";
    s += names[k];
  }
  return s;
}

// ---- JSON -----------------------------------------------------------------------------------

}  // namespace

std::string displayNumber(double x, const Display& display) {
  return displayReal(x, display.digits, display.marker);
}

RoutineReport buildReport(const Problem& problem, const Host& host, const RoutineRun& run,
                          const Display& display) {
  return Builder(problem, host, run, display).build();
}

void markRepeatedTables(std::vector<RoutineReport>& reports) {
  auto same = [](const Table& a, const Table& b) {
    if (a.title != b.title || a.columns != b.columns || a.rows.size() != b.rows.size()) {
      return false;
    }
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
      const auto& x = a.rows[r].cells;
      const auto& y = b.rows[r].cells;
      if (a.rows[r].label != b.rows[r].label || x.size() != y.size()) return false;
      for (std::size_t c = 0; c < x.size(); ++c) {
        if (x[c].used != y[c].used || x[c].changed != y[c].changed ||
            std::bit_cast<std::int64_t>(x[c].after) != std::bit_cast<std::int64_t>(y[c].after) ||
            std::bit_cast<std::int64_t>(x[c].before) != std::bit_cast<std::int64_t>(y[c].before)) {
          return false;
        }
      }
    }
    return true;
  };
  for (std::size_t k = 0; k < reports.size(); ++k) {
    for (Table& t : reports[k].tables) {
      if (t.pairs) continue;  // the pair arrays of different routines never coincide by design
      for (std::size_t e = 0; e < k && t.sameAs.empty(); ++e) {
        for (Table& first : reports[e].tables) {
          if (first.sameAs.empty() && same(first, t)) {
            t.sameAs = std::string(reports[e].run->routine->name);
            first.alsoBy.emplace_back(reports[k].run->routine->name);
            break;
          }
        }
      }
    }
  }
}

namespace {

// The report's counts by category and its summary line, from one walk over every cell of its
// tables: a million cells are counted once, not again by each output that shows them.
void summarize(RoutineReport& report) {
  std::array<std::size_t, kCategoryCount>& counts = report.categories;
  counts.fill(0);
  std::vector<std::string> parts;
  // Results by quantity, those of the same extent together: "set: l, UNIQUAC constant of 3
  // components"; flags by how many are 1: "no-interaction flag 1 for 1 of 3 components".
  struct Result {
    std::string name;
    std::string unit;
    std::size_t count = 0;
    std::size_t ones = 0;
  };
  std::vector<Result> results;
  // Adds `count` results, `ones` of them 1.
  auto add = [&](const std::string& name, const std::string& unit, std::size_t count,
                 std::size_t ones) {
    if (count == 0) return;
    auto it = std::find_if(results.begin(), results.end(),
                           [&](const Result& e) { return e.name == name; });
    if (it == results.end()) it = results.insert(results.end(), Result{name, unit});
    it->count += count;
    it->ones += ones;
  };
  // Every cell looked at once.
  for (const Table& t : report.tables) {
    const bool record = !t.pairs && t.corner == "component" && !t.array.empty();
    const bool components = !t.pairs && t.corner == "component" && t.array.empty();
    for (const Table::Row& row : t.rows) {
      std::size_t count = 0;
      std::size_t ones = 0;
      bool recordSet = false;
      std::size_t k = 0;
      for (auto c = row.cells.begin(); c != row.cells.end(); ++c, ++k) {
        const Category category = row.cells.category(k);
        ++counts[static_cast<std::size_t>(category)];
        if (category != Category::Set) continue;
        const bool one = (*c).after == 1;
        if (record) {
          // A record is told by its name, per component, not cell by cell: its first cell set.
          if (!recordSet) add(t.array, "component", 1, one);
          recordSet = true;
        } else if (components) {
          // A component table's columns are quantities of their own.
          add(t.columns[k], "component", 1, one);
        } else {
          ++count;
          ones += one;
        }
      }
      add(t.array, t.pairs ? "pair" : "cell", count, ones);
    }
  }
  const std::size_t filled = counts[static_cast<std::size_t>(Category::Filled)];
  const std::size_t conflicts = counts[static_cast<std::size_t>(Category::Overwritten)];
  const std::size_t defaults = counts[static_cast<std::size_t>(Category::Default)];
  if (filled > 0) parts.push_back(plural(filled, "value") + " filled from the other side");
  if (conflicts > 0) parts.push_back(plural(conflicts, "conflict") + ", the first side kept");
  if (defaults > 0) parts.push_back(plural(defaults, "default") + " applied");
  std::vector<std::string> sets;
  std::vector<std::string> flags;
  for (std::size_t k = 0; k < results.size(); ++k) {
    const Result& r = results[k];
    if (r.name.find("flag") != std::string::npos) {
      flags.push_back(r.name + " 1 for " + count(r.ones) + " of " + plural(r.count, r.unit));
      continue;
    }
    std::vector<std::string> names = {r.name};
    while (k + 1 < results.size() && results[k + 1].count == r.count &&
           results[k + 1].unit == r.unit && results[k + 1].name.find("flag") == std::string::npos) {
      names.push_back(results[++k].name);
    }
    sets.push_back(joined(names) + (r.unit == "pair" ? " for " : " of ") + plural(r.count, r.unit));
  }
  if (!sets.empty()) parts.push_back("set: " + joined(sets));
  parts.insert(parts.end(), flags.begin(), flags.end());
  const std::size_t gate = report.run->gateCalls.size();
  if (report.printed > 0) parts.push_back(plural(report.printed, "warning") + " printed");
  if (gate > report.printed) {
    parts.push_back(plural(gate - report.printed, "warning") + " not printed (the gate declined)");
  }
  if (gate == 0 && report.printed == 0) parts.push_back("no warnings");
  if (report.unexpected > 0) {
    parts.push_back(plural(report.unexpected, "unexpected change"));
  }
  std::string& s = report.summary;
  s.clear();
  for (std::size_t k = 0; k < parts.size(); ++k) s += (k == 0 ? "" : "; ") + parts[k];
}

}  // namespace

std::string closingLine(const std::vector<RoutineReport>& reports) {
  std::size_t printed = 0;
  std::size_t unexpected = 0;
  std::size_t changed = 0;
  for (const RoutineReport& r : reports) {
    printed += r.printed;
    unexpected += r.unexpected;
    changed += r.changed;
  }
  return "run: " + plural(reports.size(), "routine") + ", " + plural(printed, "warning") +
         " printed, " + plural(changed, "cell") + " changed, " +
         (unexpected == 0 ? std::string("no unexpected changes")
                          : plural(unexpected, "unexpected change"));
}

std::string strictReason(const std::vector<RoutineReport>& reports) {
  std::vector<std::string> warned;
  std::vector<std::string> strayed;
  std::size_t printed = 0;
  std::size_t unexpected = 0;
  for (const RoutineReport& r : reports) {
    const std::string name(r.run->routine->name);
    if (r.printed > 0) warned.push_back(name + " " + count(r.printed));
    if (r.unexpected > 0) strayed.push_back(name + " " + count(r.unexpected));
    printed += r.printed;
    unexpected += r.unexpected;
  }
  std::string s;
  if (printed > 0) s += plural(printed, "warning") + " printed (" + joined(warned) + ")";
  if (unexpected > 0) {
    s += (s.empty() ? "" : "; ") + plural(unexpected, "change") +
         " outside what the routine writes (" + joined(strayed) + ")";
  }
  return s.empty() ? s : "vorax: --strict: exit status 1: " + s;
}

void writeText(std::ostream& out, const Problem& p, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  const HostControls& h = p.host;
  const Display& d = options.display;
  out << "problem: " << (p.title.empty() ? p.file : p.title) << "\n";
  std::string list = "components:";
  if (p.components.empty()) list += " none";
  // A long component list names the first and the last few.
  constexpr std::size_t kNamed = 12;
  const std::size_t n = p.components.size();
  if (n > kNamed) list += " " + count(n) + ":";
  for (std::size_t k = 0; k < n; ++k) {
    if (n > kNamed && k == kNamed - 2 && !options.full) {
      list += ", ...";
      k = n - 2;
      continue;
    }
    const Component& c = p.components[k];
    list += (k == 0 ? " " : ", ") + c.id;
    if (!c.formula.empty()) list += " (" + c.formula + ")";
  }
  out << wrapped(list, 12);
  out << "data sets: " << count(static_cast<std::size_t>(p.datasets));
  if (!p.groups.empty()) {
    out << "; functional groups:";
    for (const std::string& g : p.groups) out << " " << g;
  }
  out << "\n";
  if (reports.empty()) {
    out << "\nno routine to run: the problem has no model section and names no routine\n";
  } else {
    out << "\nsummary:\n";
    std::size_t nameWidth = 0;
    for (const RoutineReport& r : reports)
      nameWidth = std::max(nameWidth, r.run->routine->name.size());
    for (const RoutineReport& r : reports) {
      const std::string name(r.run->routine->name);
      out << wrapped("  " + name + std::string(nameWidth - name.size() + 2, ' ') + summaryLine(r),
                     nameWidth + 4);
    }
    out << "  " << closingLine(reports) << "\n";
  }
  // The notes counted, the first few shown (--full: every one the reader kept).
  const std::size_t notes = p.noteCount();
  if (notes > 0) {
    out << "\n" << plural(notes, "note") << " (where the library's rules may surprise):\n";
    const std::size_t kept = std::min(p.notes.size(), options.notes.size());
    const std::size_t shown = options.full ? kept : std::min(kept, kNotesShown);
    for (std::size_t k = 0; k < shown; ++k) out << wrapped("  " + options.notes[k], 4);
    if (notes > shown) {
      out << "  ... and " << plural(notes - shown, "more note")
          << (shown < kept ? " (--full and --json show " + count(kept) + " of them)" : "") << "\n";
    }
  }
  out << "\nhost: missing-value marker " << formatReal(h.marker) << ", symmetry tolerance "
      << formatReal(h.tolerance) << ", diagnostic level " << h.diagnosticLevel
      << ",\n      host setting " << h.hostSetting << ", suppression switch " << h.suppressionSwitch
      << ", quote character " << h.quote << ", trace unit " << h.traceUnit
      << ",\n      message control 20: " << h.messageControl20 << ", gate answers "
      << gateAnswers(h) << "\n";
  if (reports.empty()) return;

  const bool conflicts = std::any_of(reports.begin(), reports.end(), [](const RoutineReport& r) {
    return std::any_of(r.tables.begin(), r.tables.end(), [](const Table& t) {
      return std::any_of(t.rows.begin(), t.rows.end(), [](const Table::Row& row) {
        return std::any_of(row.cells.begin(), row.cells.end(), conflict);
      });
    });
  });
  const bool matrices = options.full || static_cast<Index>(n) <= kMatrixComponents;
  out << "\n";
  if (matrices) {
    out << "In the tables, \"x <- y\": the routine changed this cell from y to x; \"-\": a cell"
           " the\nroutine leaves alone; \"missing\": the missing-value marker.";
  } else {
    out << "With " << count(n)
        << " components the changed cells are listed, \"old -> new\" and why"
           " (--full\ngives the tables); \"missing\": the missing-value marker.";
  }
  if (d.digits > 0) {
    out << " Numbers have " << d.digits << " significant\ndigits (--exact: the shortest form that"
        << " reads back to the same 64-bit value).\n";
  } else {
    out << " Numbers are the\nshortest decimal form that reads back to the same 64-bit value.\n";
  }
  if (matrices && conflicts) {
    out << "\"!\": a conflict, both sides given and different; the first side's value is kept on"
           " both.\nA changed cell without \"!\" was filled from the other side or set by the"
           " routine.\n";
  }
  for (const RoutineReport& r : reports) {
    out << "\n== " << r.run->routine->name << ": " << r.run->routine->title << " ==\n";
    writeEvents(out, p, r, options);
    if (matrices) {
      for (const Table& t : r.tables) {
        if (!t.sameAs.empty()) {
          out << "\n" << t.title << ": the same as under " << t.sameAs << "\n";
          continue;
        }
        if (!t.alsoBy.empty()) {
          std::vector<std::string> by = {std::string(r.run->routine->name)};
          by.insert(by.end(), t.alsoBy.begin(), t.alsoBy.end());
          out << "\n(the table below is written alike by " << joined(by) << ")";
        }
        writeTable(out, t, d);
      }
    } else {
      writeList(out, r, options);
    }
    writeChanges(out, r, options);
  }
}

// ---- JSON, written as it is produced ---------------------------------------------------------
//
// One compact document. Its pieces are written one after another and never held together: the
// header, then each routine (its services and warnings, its tables and changes), then the run's
// summary. A table leaves out the cells that are neither given nor changed (category "absent",
// its bits as they were), and says how many.

namespace {

class JsonOut {
 public:
  explicit JsonOut(std::ostream& out) : out_(&out) { buffer_.reserve(kBuffer + 64); }
  // A part of a document, kept whole (text()) for a JsonOut of the document to write as items.
  JsonOut() = default;
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;
  ~JsonOut() { flush(); }

  // A name and a value inside an object; the first of an object has no comma before it.
  JsonOut& key(std::string_view k) {
    comma();
    string(k);
    put(':');
    fresh_ = true;
    return *this;
  }
  JsonOut& open(char c) {
    comma();
    put(c);
    fresh_ = true;
    return *this;
  }
  JsonOut& close(char c) {
    put(c);
    fresh_ = false;
    return *this;
  }
  JsonOut& value(std::string_view s) {
    comma();
    string(s);
    return *this;
  }
  JsonOut& value(const char* s) { return value(std::string_view(s)); }
  JsonOut& value(const std::string& s) { return value(std::string_view(s)); }
  JsonOut& value(std::int64_t x) {
    comma();
    number(x);
    return *this;
  }
  JsonOut& value(std::size_t x) {
    comma();
    number(x);
    return *this;
  }
  JsonOut& value(int x) { return value(static_cast<std::int64_t>(x)); }
  JsonOut& value(bool b) {
    comma();
    put(b ? "true" : "false");
    return *this;
  }
  JsonOut& null() {
    comma();
    put("null");
    return *this;
  }
  JsonOut& real(double x) {
    comma();
    appendReal(buffer_, x);
    return spill();
  }
  JsonOut& strings(const std::vector<std::string>& list) {
    open('[');
    for (const std::string& s : list) value(s);
    return close(']');
  }
  // Values already written as JSON, each after a comma (",{...},{...}"), as the next items of
  // the open array.
  JsonOut& items(std::string_view json) {
    if (json.empty()) return *this;
    if (fresh_) json.remove_prefix(1);
    fresh_ = false;
    if (json.size() < kBuffer) {
      put(json);
    } else {
      flush();
      out_->write(json.data(), static_cast<std::streamsize>(json.size()));
    }
    return *this;
  }
  // What is written so far handed to the stream.
  void flush() {
    if (out_ == nullptr) return;  // a part: kept whole
    out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  // A part's items so far, each after a comma (what items() takes); and the part made empty to
  // hold the next items.
  std::string_view text() const { return buffer_; }
  void restart() {
    buffer_.clear();
    fresh_ = false;
  }

  // A real added to `out`: the shortest form that reads back to the same 64-bit value; a value
  // JSON has no number for (NaN, an infinity) as its name in a string.
  static void appendReal(std::string& out, double x) {
    if (!std::isfinite(x)) {
      appendString(out, formatReal(x));
      return;
    }
    if (x == 0 && std::signbit(x)) {  // "-0" would read back as the integer 0
      out += "-0.0";
      return;
    }
    cli::appendReal(out, x);
  }
  template <typename Number>
  static void appendNumber(std::string& out, Number x) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
  }
  // A string added to `out`, quoted, with what JSON escapes escaped.
  static void appendString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t from = 0;  // the characters from here on need no escape, up to k
    std::size_t k = 0;
    // Eight characters at a time where none needs an escape.
    for (std::uint64_t w = 0; k + 8 <= s.size(); k += 8) {
      std::memcpy(&w, s.data() + k, sizeof w);
      if (needsEscape(w)) break;
    }
    for (; k < s.size(); ++k) {
      const char c = s[k];
      const auto u = static_cast<unsigned char>(c);
      if (c != '"' && c != '\\' && u >= 0x20) continue;
      out.append(s.substr(from, k - from));
      from = k + 1;
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else {
        static const char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[u >> 4];
        out += kHex[u & 15];
      }
    }
    out.append(s.substr(from));
    out += '"';
  }

 private:
  // The document is gathered in a buffer and handed to the stream a block at a time, not a
  // character at a time.
  static constexpr std::size_t kBuffer = 1 << 16;

  void put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kBuffer) flush();
  }
  void put(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() >= kBuffer) flush();
  }
  JsonOut& spill() {
    if (buffer_.size() >= kBuffer) flush();
    return *this;
  }
  template <typename Number>
  void number(Number x) {
    appendNumber(buffer_, x);
    spill();
  }
  void comma() {
    if (!fresh_) put(',');
    fresh_ = false;
  }
  // Whether any of the 8 bytes of w is a control character, a quote or a backslash (each byte
  // tested at once, without a borrow from one byte into the next).
  static bool needsEscape(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const std::uint64_t control = (w - kOnes * 0x20) & ~w & kHigh;  // a byte below 0x20
    return (control | zeroByte(w ^ (kOnes * '"')) | zeroByte(w ^ (kOnes * '\\'))) != 0;
  }

  void string(std::string_view s) {
    appendString(buffer_, s);
    spill();
  }

  std::ostream* out_ = nullptr;
  std::string buffer_;
  bool fresh_ = true;
};

bool listed(bool changed, Category c) { return changed || c != Category::Absent; }

// Readers of the packed logs of the document's own, one per thread writing it, so that it is
// written beside the other outputs while they read the same logs.
struct LogReaders {
  PrintLog::Reader prints;
  WarningNotes::Reader notes;
};

void jsonWarning(JsonOut& j, const RoutineRun& run, const RoutineReport& r, std::size_t k,
                 LogReaders& readers) {
  const ServiceLog::Entry call = run.services[k];
  const refhost::GateCall& g = run.gateCalls[call.index];
  j.open('{');
  j.key("name").value(g.name);
  j.key("class").value(g.messageClass);
  j.key("number").value(g.messageNumber);
  j.key("level").value(g.level);
  j.key("setting").value(g.setting);
  j.key("p6").value(g.p6);
  j.key("p7").value(g.p7);
  j.key("p8").value(g.p8);
  j.key("answer").value(g.answer);
  j.key("records");
  if (const PrintLog::Print* print = run.printAfter(k, &readers.prints)) {
    j.strings(print->issued);
  } else {
    j.null();
  }
  if (call.index < r.notes.size()) {
    const WarningNote& note = r.notes.read(call.index, readers.notes);
    j.key("explanation");
    if (note.explanation.empty()) {
      j.null();
    } else {
      j.value(note.explanation);
    }
    if (note.table >= 0) {
      j.key("cell").open('{');
      j.key("table").value(note.table);
      j.key("row").value(note.row);
      j.key("column").value(note.column);
      j.close('}');
    }
  }
  j.close('}');
}

// The end of a cell's object, by category: `,"category":"filled"}`.
using CellTails = std::array<std::string, kCategoryCount>;
CellTails cellTails() {
  CellTails tails;
  for (int k = 0; k < kCategoryCount; ++k) {
    tails[static_cast<std::size_t>(k)] = ",\"category\":";
    JsonOut::appendString(tails[static_cast<std::size_t>(k)],
                          categoryKey(static_cast<Category>(k)));
    tails[static_cast<std::size_t>(k)] += '}';
  }
  return tails;
}

// The listed cells of row r, each as an object after a comma, added to `out`: what
// JsonOut::items takes. Returns how many cells the row leaves out.
std::size_t appendCells(std::string& out, const Cells& cells, std::size_t r,
                        const CellTails& tails) {
  std::string head = ",{\"row\":";
  JsonOut::appendNumber(head, r);
  head += ",\"column\":";
  std::size_t left = 0;
  std::size_t column = 0;
  for (auto it = cells.begin(); it != cells.end(); ++it, ++column) {
    // Most cells of a large table are left out: their values are not looked up.
    if (!listed(cells.changed(column), cells.category(column))) {
      ++left;
      continue;
    }
    const Cell cell = *it;
    out += head;
    JsonOut::appendNumber(out, column);
    if (cell.used) {  // else a cell the routine leaves alone
      out += ",\"value\":";
      JsonOut::appendReal(out, cell.after);
    }
    if (cell.changed) {
      out += ",\"before\":";
      JsonOut::appendReal(out, cell.before);
    }
    out += tails[static_cast<std::size_t>(cell.category)];
  }
  return left;
}

void jsonTable(JsonOut& j, const Table& t) {
  j.open('{');
  j.key("title").value(t.title);
  if (!t.array.empty()) {
    j.key("array").value(t.array);
    j.key("slot").value(t.slot);
  }
  if (t.dataset > 0) j.key("dataset").value(t.dataset);
  if (!t.value.empty()) j.key("value").value(t.value);
  if (!t.sameAs.empty()) j.key("same_as").value(t.sameAs);
  j.key("corner").value(t.corner);
  j.key("columns").strings(t.columns);
  j.key("rows").open('[');
  for (const Table::Row& row : t.rows) j.value(row.label);
  j.close(']');
  std::size_t left = 0;
  j.key("cells").open('[');
  // The cells a band of rows at a time, the bands made at once and written in order.
  const CellTails tails = cellTails();
  struct Band {
    std::string text;
    std::size_t left = 0;  // cells the band leaves out
  };
  const std::size_t rows = t.rows.size();
  const std::size_t step = bandRows(t.columns.size());
  inOrder<Band>((rows + step - 1) / step,
                [&](std::size_t b, Band& band) {
                  band.text.clear();
                  band.left = 0;
                  for (std::size_t r = b * step; r < std::min(rows, (b + 1) * step); ++r) {
                    band.left += appendCells(band.text, t.rows[r].cells, r, tails);
                  }
                },
                [&](std::size_t, Band& band) {
                  j.items(band.text);
                  left += band.left;
                });
  j.close(']');
  j.key("cells_left_out").value(left);
  j.close('}');
}

// Service calls a band of the warnings list looks at.
constexpr std::size_t kCallsPerBand = std::size_t{1} << 10;

void jsonRoutine(JsonOut& j, const Problem& p, const RoutineReport& r) {
  const RoutineRun& run = *r.run;
  j.open('{');
  j.key("routine").value(run.routine->name);
  j.key("title").value(run.routine->title);
  j.key("summary").value(summaryLine(r));
  j.key("categories").open('{');
  const auto cc = categoryCounts(r);
  for (int k = 0; k < kCategoryCount; ++k) {
    j.key(categoryKey(static_cast<Category>(k))).value(cc[static_cast<std::size_t>(k)]);
  }
  j.close('}');
  j.key("services").open('[');
  std::size_t parFetch = 0;
  for (const ServiceLog::Entry call : run.services) {
    j.open('{');
    j.key("service").value(call.service);
    if (call.service == "HOST_MSGPRINT") {
      j.key("records").value(run.prints.records(call.index));
    } else if (call.service == "HOST_PARFETCH") {
      j.key("dataset").value(run.parFetchCalls[call.index].datasetCell);
      j.key("alternative_factor_switch")
          .value(parFetch < p.alternativeFactorSwitch.size() ? p.alternativeFactorSwitch[parFetch]
                                                             : std::int64_t{0});
      ++parFetch;
    }
    j.close('}');
  }
  j.close(']');
  j.key("warnings").open('[');
  // The warnings of a band of service calls at a time (a large problem's run may warn a million
  // times), the bands made at once and written in order.
  struct Band {
    JsonOut json;
    LogReaders readers;
  };
  const std::size_t calls = run.services.size();
  inOrder<Band>((calls + kCallsPerBand - 1) / kCallsPerBand,
                [&](std::size_t b, Band& band) {
                  band.json.restart();
                  for (std::size_t k = b * kCallsPerBand;
                       k < std::min(calls, (b + 1) * kCallsPerBand); ++k) {
                    if (run.services[k].service == "HOST_MSGCHECK") {
                      jsonWarning(band.json, run, r, k, band.readers);
                    }
                  }
                },
                [&](std::size_t, Band& band) { j.items(band.json.text()); });
  j.close(']');
  j.key("trace").open('[');
  for (const refhost::UnitLine& line : run.unitLines) {
    j.open('{');
    j.key("unit").value(static_cast<std::int64_t>(line.unit));
    j.key("text").value(line.text);
    j.close('}');
  }
  j.close(']');
  j.key("tables").open('[');
  for (const Table& t : r.tables) jsonTable(j, t);
  j.close(']');
  j.key("changes").open('[');
  for (const Change& c : r.changes) {
    j.open('{');
    j.key("area").value(c.area);
    if (c.slot >= 0) j.key("slot").value(c.slot);
    j.key("element").value(c.element);
    j.key("where").value(c.where);
    for (const auto& [name, bits] : {std::pair{"before", c.before}, std::pair{"after", c.after}}) {
      j.key(name);
      if (c.unknown) {
        j.null();
      } else if (c.real) {
        j.real(realOf(bits));
      } else {
        j.value(bits);
      }
    }
    j.key("expected").value(c.expected);
    j.close('}');
  }
  j.close(']');
  j.close('}');
}

}  // namespace

void writeJson(std::ostream& out, const Problem& p, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  JsonOut j(out);
  const HostControls& h = p.host;
  j.open('{');
  j.key("vorax").value(VORAX_VERSION);
  j.key("problem").open('{');
  j.key("file").value(p.file);
  j.key("title").value(p.title);
  j.close('}');
  j.key("library").value(options.library);
  j.key("cells_listed").value(kJsonCellsListed);
  j.key("components").open('[');
  for (const Component& c : p.components) {
    j.open('{');
    j.key("id").value(c.id);
    j.key("formula").value(c.formula);
    j.close('}');
  }
  j.close(']');
  j.key("datasets").value(p.datasets);
  j.key("groups").strings(p.groups);
  j.key("host").open('{');
  j.key("missing_value_marker").real(h.marker);
  j.key("symmetry_tolerance").real(h.tolerance);
  j.key("diagnostic_level").value(h.diagnosticLevel);
  j.key("host_setting").value(h.hostSetting);
  j.key("suppression_switch").value(h.suppressionSwitch);
  j.key("message_control_20").value(h.messageControl20);
  j.key("quote_character").value(std::string(1, h.quote));
  j.key("trace_unit").value(static_cast<std::int64_t>(h.traceUnit));
  j.key("gate_answers").open('{');
  j.key("answers").open('[');
  for (std::int64_t a : h.gateAnswers) j.value(a);
  j.close(']');
  j.key("thereafter").value(h.gateThereafter);
  j.close('}');
  j.close('}');
  j.key("notes").strings(options.notes);
  j.key("notes_total").value(p.noteCount());
  j.key("routines").open('[');
  std::size_t printed = 0;
  std::size_t unexpected = 0;
  for (const RoutineReport& r : reports) {
    printed += r.printed;
    unexpected += r.unexpected;
    jsonRoutine(j, p, r);
  }
  j.close(']');
  j.key("summary").value(closingLine(reports));
  j.key("warnings_printed").value(printed);
  j.key("unexpected_changes").value(unexpected);
  j.close('}');
  j.flush();
  out << '\n';
}

Json toJson(const Problem& p, const std::vector<RoutineReport>& reports,
            const ReportOptions& options) {
  std::ostringstream out;
  writeJson(out, p, reports, options);
  return Json::parse(out.str());
}

}  // namespace vorax::cli
