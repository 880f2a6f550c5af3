#include "report/builder.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "core/threads.hpp"
#include "models/model.hpp"
#include "report/wording.hpp"

namespace vorax::cli {

namespace {

// What the first of tasks run together threw, thrown here.
void rethrowFirst(const std::vector<std::exception_ptr>& thrown) {
  for (const std::exception_ptr& e : thrown) {
    if (e) std::rethrow_exception(e);
  }
}

// The report's counts by category and its summary line, from one walk over every cell of its
// tables: a million cells are counted once, not again by each output that shows them.
void summarize(RoutineReport& report) {
  std::array<std::size_t, kCategoryCount>& counts = report.categories;
  counts.fill(0);
  report.notANumber = 0;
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
  // Every cell looked at once; those of a pair table, which tells one quantity, in bands of
  // rows at once, each band counted apart and the counts then added.
  for (const Table& t : report.tables) {
    if (t.pairs) {
      struct Counts {
        std::array<std::size_t, kCategoryCount> categories{};
        std::size_t notANumber = 0;
        std::size_t set = 0;
        std::size_t ones = 0;
      };
      constexpr std::size_t kRows = 64;
      std::vector<Counts> bands((t.rows.size() + kRows - 1) / kRows);
      inParts(bands.size(), [&](std::size_t b) {
        Counts& c = bands[b];
        for (std::size_t r = b * kRows; r < std::min(t.rows.size(), (b + 1) * kRows); ++r) {
          const Cells& cells = t.rows[r].cells;
          c.notANumber += cells.notANumberCount();
          std::size_t k = 0;
          for (auto cell = cells.begin(); cell != cells.end(); ++cell, ++k) {
            const Category category = cells.category(k);
            ++c.categories[static_cast<std::size_t>(category)];
            if (category != Category::Set) continue;
            ++c.set;
            c.ones += (*cell).after == 1;
          }
        }
      });
      std::size_t set = 0;
      std::size_t ones = 0;
      for (const Counts& c : bands) {
        for (std::size_t k = 0; k < counts.size(); ++k) counts[k] += c.categories[k];
        report.notANumber += c.notANumber;
        set += c.set;
        ones += c.ones;
      }
      add(t.array, "pair", set, ones);
      continue;
    }
    const bool record = !t.pairs && t.corner == "component" && !t.array.empty();
    const bool components = !t.pairs && t.corner == "component" && t.array.empty();
    for (const Table::Row& row : t.rows) {
      report.notANumber += row.cells.notANumberCount();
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
          add(shownColumns(t)[k], "component", 1, one);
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
  if (report.notANumber > 0) {
    parts.push_back(plural(report.notANumber, "value") + " given as NaN or infinity");
  }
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
    sets.push_back(joinedWithAnd(names) + (r.unit == "pair" ? " for " : " of ") +
                   plural(r.count, r.unit));
  }
  if (!sets.empty()) parts.push_back("set: " + joinedWithAnd(sets));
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
  Builder(const Problem& problem, const FilledHost& host, const RoutineRun& run,
          const Display& display)
      : problem_(problem),
        host_(host),
        run_(run),
        dims_(problem.dims()),
        classifier_(problem, host, run),
        display_(display) {}

  // The pair table of `report` that shows value v of `a` in data set s, by its index; -1: none.
  static int pairTableOf(const RoutineReport& report, const ArraySpec& a, Index s, int v) {
    const std::string value = valueName(a, v);
    for (std::size_t k = 0; k < report.tables.size(); ++k) {
      const Table& t = report.tables[k];
      if (t.slot == a.slot && t.array == a.title && t.pairs && (t.dataset == s || t.dataset == 0) &&
          t.value == value) {
        return static_cast<int>(k);
      }
    }
    return -1;
  }

  RoutineReport build(bool explained, AfterSums* after) {
    RoutineReport report{&run_, {}, {}, {}, run_.prints.size(), 0, 0, 0, {}, {}};
    if (after != nullptr) {
      beside([&] { tables(report); }, after->parts(), [&](std::size_t k) { after->sumPart(k); });
      after->finish();
    } else {
      tables(report);
    }
    // The warnings explained while the changes are listed and the cells counted: the one reads
    // the classifier and writes only the explanations, the other two never read either. A
    // report explained later (explainReport) lists and counts only.
    const auto listAndCount = [&] {
      changes(report);
      summarize(report);
    };
    if (explained) {
      rethrowFirst(runTogether({[&] { explain(report); }, listAndCount}));
    } else {
      listAndCount();
    }
    return report;
  }

  void tables(RoutineReport& report) {
    const RoutineSpec& r = *run_.routine;
    const bool hasSets = std::any_of(r.arrays.begin(), r.arrays.end(), [](const ArraySpec& a) {
      return a.show != Show::Never && perDataSet(a.layout);
    });
    const Index sets = hasSets ? dims_.nset : 1;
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
          case Layout::TauPair: {
            const std::vector<bool> changed = changedValues(a, s);
            for (std::size_t k = 0; k < a.shownValues.size(); ++k) {
              if (changed[k]) pairTable(report, a, a.shownValues[k], s);
            }
            break;
          }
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
  }

  void explain(RoutineReport& report) const {
    const std::size_t calls = run_.gateCalls.size();
    const ModelRules* rules = run_.routine->rules;
    if (rules == nullptr || rules->explain == nullptr) {
      report.explanations.blank(calls);
      return;
    }
    // Each explanation is packed as it is made; one per gate call past the last is not kept.
    const bool agrees = rules->explain(Facts(*this, report), [&report, calls](Explanation&& e) {
      if (report.explanations.size() <= calls) {
        report.explanations.push_back({std::move(e.text), e.table, e.row, e.column});
      }
    });
    // The routine asks the gate once per occurrence, in loop order; where the two lists do not
    // match (a library that behaves otherwise) nothing is explained rather than something wrong.
    if (!agrees || report.explanations.size() != calls) report.explanations.blank(calls);
  }

 private:
  std::size_t indexOf(const ArraySpec& a) const {
    if (&a != lastArray_) {
      const PlacedArray* placed = host_.find(a);
      lastArray_ = &a;
      lastIndex_ = static_cast<std::size_t>(placed - host_.arrays().data());
    }
    return lastIndex_;
  }

  // The marks of the cells of `a` that a table shows; nullptr where none are kept: only the
  // arrays the routine writes can change, the others are not marked.
  // The marks are in the order of the array's copy: of a pair array whose written values alone
  // are copied, only those values have marks (only they are ever told as changes).
  Marks* shownMarks(const ArraySpec& a) {
    if (shown_.empty()) {
      shown_.resize(host_.arrays().size());
      for (std::size_t k = 0; k < shown_.size(); ++k) shown_[k] = Marks(run_.copies[k].size());
    }
    auto& marks = shown_[indexOf(a)];
    return marks.empty() ? nullptr : &marks;
  }

  static constexpr std::size_t kNoMark = static_cast<std::size_t>(-1);

  // The mark of cell `cell` (from 0) of array k, or kNoMark for a value not copied.
  std::size_t markOf(std::size_t k, std::size_t cell) const {
    const std::vector<int>& values = run_.copiedValues[k];
    if (values.empty()) return cell;
    const auto width = static_cast<std::size_t>(run_.routineWidth[k]);
    const int slot = run_.valueSlots[k][cell % width];
    return slot < 0 ? kNoMark : cell / width * values.size() + static_cast<std::size_t>(slot);
  }
  // How far apart the marks of one value of consecutive pair vectors of array k are.
  std::size_t markStep(std::size_t k, std::size_t width) const {
    return run_.copiedValues[k].empty() ? width : run_.copiedValues[k].size();
  }

  void markShown(const ArraySpec& a, Index e) {
    if (Marks* marks = shownMarks(a)) {
      const std::size_t at = markOf(indexOf(a), static_cast<std::size_t>(e - 1));
      if (at != kNoMark) marks->set(at);
    }
  }

  bool wasShown(std::size_t k, Index e) const {
    if (shown_.empty() || shown_[k].empty()) return false;
    const std::size_t at = markOf(k, static_cast<std::size_t>(e - 1));
    return at != kNoMark && shown_[k][at];
  }

  // Value v of a pair array as explanations call it, in the model's words: its name, "value 3"
  // for a value the definition does not name, the array's title for a one-value array.
  static std::string spokenValue(const ArraySpec& a, int v) {
    if (a.width == 1) return std::string(a.title);
    const std::string name = valueName(a, v);
    return name != "v" + std::to_string(v) ? name : "value " + std::to_string(v);
  }

  Cell cell(const ArraySpec& a, const CellAddress& at) {
    const Index e = element(a, at);
    Cell c;
    c.before = classifier_.before(a, e);
    c.after = classifier_.after(a, e);
    c.changed = classifier_.changed(a, e);
    c.category = classifier_.classify(a, at);
    c.givenBlank = c.category == Category::Filled && a.rule == Rule::Symmetric &&
                   classifier_.givenInFile(a, e) && c.before != 0;
    c.notANumber = !std::isfinite(c.before) && classifier_.givenInFile(a, e);
    markShown(a, e);
    return c;
  }

  bool anyChange(const ArraySpec& a, const std::vector<Index>& elements) const {
    return std::any_of(elements.begin(), elements.end(),
                       [&](Index e) { return classifier_.changed(a, e); });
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

  std::string id(Index i) const { return problem_.components[static_cast<std::size_t>(i - 1)].id; }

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
            for (Index i = 1; i <= dims_.n; ++i) elements.push_back(element(a, {.s = s, .i = i}));
          })) {
        continue;
      }
      columns.push_back(&a);
    }
    if (columns.empty() || dims_.n == 0) return;
    Table t = begin(*columns.front(), "components, data set " + std::to_string(s), s, "component");
    t.array = "";
    t.slot = 0;
    for (const ArraySpec* a : columns) {
      t.columns.push_back(valueName(*a, 1));
      t.headings.emplace_back(a->title);
    }
    for (Index i = 1; i <= dims_.n; ++i) {
      Table::Row row{id(i), {}};
      for (const ArraySpec* a : columns) row.cells.push_back(cell(*a, {.s = s, .i = i}));
      t.rows.push_back(std::move(row));
    }
    add(report, std::move(t));
  }

  Index element(const ArraySpec& a, const CellAddress& at) const { return elementOf(a, dims_, at); }

  // A table complete: its rows made compact, and added to the routine's.
  static void add(RoutineReport& report, Table t) {
    for (Table::Row& row : t.rows) row.cells.finish();
    report.tables.push_back(std::move(t));
  }

  void pairTable(RoutineReport& report, const ArraySpec& a, int v, Index s) {
    if (dims_.n == 0) return;
    if (!perDataSet(a.layout) && s > 1) return;
    const Classifier::PairValue pv = classifier_.pairValue(a, s, v);
    // The title in the model's words: the value by its number, and by its name where the
    // definition gives it one ("NRTL parameters: alpha (value 3)", "NRTL parameters: value 4").
    std::string title(a.title);
    if (a.width > 1) {
      const std::string spoken = spokenValue(a, v);
      const std::string number = "value " + std::to_string(v);
      title += ": " + (spoken != number ? spoken + " (" + number + ")" : number);
    }
    Table t = begin(a, title + ofDataSet(a, s), s, "i \\ j");
    t.pairs = true;
    t.value = valueName(a, v);
    for (Index j = 1; j <= dims_.n; ++j) t.columns.push_back(id(j));
    const auto n = static_cast<std::size_t>(dims_.n);
    t.rows.reserve(n);
    for (Index i = 1; i <= dims_.n; ++i) t.rows.push_back(Table::Row{id(i), Cells()});
    // The cells in tiles of 64 rows by 64 columns, each column of a tile in the array's own
    // order (the first component running fastest): a pair's cells and those of its other side,
    // a row apart in the array, are then both read from runs at hand, and each column's run is
    // long enough for the processor to read ahead. Each row's cells are still set in column
    // order. A band of rows is made compact as soon as its tiles are done, so that only the
    // bands at work (256 rows on four threads) are ever held a full value a cell. Bands share
    // nothing they write but words of the marks of the cells shown (the classifier only reads), so
    // that several are made at once.
    constexpr Index kBand = 64;
    constexpr Index kTile = 64;
    const auto bands = (n + kBand - 1) / kBand;
    Marks* shown = shownMarks(a);
    const std::size_t placed = indexOf(a);
    const std::size_t first = markOf(placed, pv.element(pv.pair(1, 1)));
    const std::size_t step = markStep(placed, pv.width);
    inParts(bands, [&](std::size_t band) {
      const Index ib = 1 + static_cast<Index>(band) * kBand;
      const Index iEnd = std::min(dims_.n, ib + kBand - 1);
      for (Index i = ib; i <= iEnd; ++i) t.rows[static_cast<std::size_t>(i - 1)].cells = Cells(n);
      for (Index jb = 1; jb <= dims_.n; jb += kTile) {
        const Index jEnd = std::min(dims_.n, jb + kTile - 1);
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
            c.category = classifier_.pairCategory(pv, i, j);
            c.givenBlank = c.category == Category::Filled && a.rule == Rule::Symmetric &&
                           pv.givenInFile(p) && c.before != 0;
            c.notANumber = !std::isfinite(c.before) && pv.givenInFile(p);
            cells.set(k, c);
          }
        }
      }
      for (Index i = ib; i <= iEnd; ++i) t.rows[static_cast<std::size_t>(i - 1)].cells.finish();
      // The band's cells of each column, a run in the array: marked but for the diagonal.
      if (shown == nullptr || first == kNoMark) return;
      const auto run = [&](Index from, Index to, Index j) {
        if (from <= to) {
          shown->setRun(first + (pv.pair(from, j) - pv.pair(1, 1)) * step,
                        static_cast<std::size_t>(to - from + 1), step);
        }
      };
      for (Index j = 1; j <= dims_.n; ++j) {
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

  // Per shown value of a pair array in data set s, whether its table is made: always, or for
  // an array shown only when changed, where the routine changed a cell of it (the diagonal left
  // out where it is not part of the table). Every value is looked at in one walk over the pair
  // vectors, a band of columns on each thread, which stops once each value is known changed.
  std::vector<bool> changedValues(const ArraySpec& a, Index s) const {
    const std::size_t count = a.shownValues.size();
    if (a.show != Show::WhenChanged || dims_.n == 0 || (!perDataSet(a.layout) && s > 1)) {
      return std::vector<bool>(count, true);
    }
    std::vector<Classifier::PairValue> values;
    for (const int v : a.shownValues) values.push_back(classifier_.pairValue(a, s, v));
    const std::uint64_t all = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    std::atomic<std::uint64_t> found{0};
    constexpr Index kColumns = 64;
    const auto parts = static_cast<std::size_t>((dims_.n + kColumns - 1) / kColumns);
    inParts(parts, [&](std::size_t part) {
      if ((found.load(std::memory_order_relaxed) & all) == all) return;
      const Index jb = 1 + static_cast<Index>(part) * kColumns;
      const Index jEnd = std::min(dims_.n, jb + kColumns - 1);
      std::uint64_t mine = 0;
      for (Index j = jb; j <= jEnd; ++j) {
        for (Index i = 1; i <= dims_.n; ++i) {
          if (i == j && !a.diagonal) continue;
          const std::size_t p = values.front().pair(i, j);
          for (std::size_t k = 0; k < count && k < 64; ++k) {
            if (values[k].beforeBits(p) != values[k].afterBits(p)) mine |= std::uint64_t{1} << k;
          }
        }
      }
      found.fetch_or(mine, std::memory_order_relaxed);
    });
    std::vector<bool> changed(count);
    for (std::size_t k = 0; k < count; ++k) changed[k] = ((found.load() >> k) & 1) != 0;
    return changed;
  }

  void groupTable(RoutineReport& report, const ArraySpec& a, Index s) {
    if (dims_.n == 0 || dims_.groups == 0) return;
    auto at = [&](Index i, Index k) { return CellAddress{.s = s, .i = i, .k = k}; };
    if (unchanged(a, [&](std::vector<Index>& elements) {
          for (Index i = 1; i <= dims_.n; ++i) {
            for (Index k = 1; k <= dims_.groups; ++k) elements.push_back(element(a, at(i, k)));
          }
        })) {
      return;
    }
    Table t = begin(a, std::string(a.title) + ofDataSet(a, s), s, "component \\ group");
    t.value = valueName(a, 1);
    for (const std::string& g : problem_.groups) t.columns.push_back(g);
    for (Index i = 1; i <= dims_.n; ++i) {
      Table::Row row{id(i), {}};
      for (Index k = 1; k <= dims_.groups; ++k) row.cells.push_back(cell(a, at(i, k)));
      t.rows.push_back(std::move(row));
    }
    add(report, std::move(t));
  }

  void recordTable(RoutineReport& report, const ArraySpec& a, Index s) {
    if (dims_.n == 0) return;
    const int chunk = a.rowChunk > 0 ? a.rowChunk : a.width;
    Table t = begin(a, std::string(a.title) + ofDataSet(a, s), s,
                    a.rowChunk > 0 ? "component, block" : "component");
    // The record by the key a problem file gives it by, else (a result) by its title; a record
    // whose rows are blocks has the cells' numbers for columns, another its values' names.
    t.value = a.source.empty() ? std::string(a.title) : valueName(a, 1);
    for (int c = 1; c <= chunk; ++c) {
      t.columns.push_back(a.rowChunk > 0 ? std::to_string(c) : valueName(a, c));
      if (a.rowChunk == 0) t.headings.push_back(t.columns.back());
    }
    for (Index i = 1; i <= dims_.n; ++i) {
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
    const CellAddress at = locate(a, dims_, element);
    const std::string set = perDataSet(a.layout) ? ", data set " + std::to_string(at.s) : "";
    auto group = [&](Index k) {
      return k >= 1 && k <= dims_.groups ? problem_.groups[static_cast<std::size_t>(k - 1)]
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
    for (std::size_t k = 0; k < host_.arrays().size(); ++k) {
      const PlacedArray& placed = host_.arrays()[k];
      bool writes = false;
      bool uses = false;
      for (const ArraySpec& a : r.arrays) {
        if (host_.find(a) != &placed) continue;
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
    const auto& names = FilledHost::fixedAreaNames();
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
    Facts(const Builder& builder, const RoutineReport& report)
        : builder_(builder), report_(report) {
      const RoutineRun& run = builder_.run_;
      printOf_.assign(run.gateCalls.size(), kNone);
      for (std::size_t c = 0; c < run.services.size(); ++c) {
        if (run.services[c].service == "HOST_MSGCHECK" && run.services[c].index < printOf_.size() &&
            run.printAfter(c) != nullptr) {
          printOf_[run.services[c].index] = static_cast<std::uint32_t>(run.services[c + 1].index);
        }
      }
    }
    const Problem& problem() const override { return builder_.problem_; }
    const RoutineSpec& routine() const override { return *builder_.run_.routine; }
    Dims dims() const override { return builder_.dims_; }
    std::size_t gateCalls() const override { return builder_.run_.gateCalls.size(); }
    const refhost::GateCall& gateCall(std::size_t k) const override {
      return builder_.run_.gateCalls[k];
    }
    const std::vector<std::string>* printed(std::size_t k) const override {
      return printOf_[k] == kNone ? nullptr : &builder_.run_.prints[printOf_[k]].issued;
    }
    double before(const ArraySpec& a, const CellAddress& at) const override {
      if (a.layout != Layout::Pair && a.layout != Layout::TauPair) {
        return builder_.classifier_.before(a, builder_.element(a, at));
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
      if (!pv) pv = builder_.classifier_.pairValue(a, at.s, static_cast<int>(at.v));
      return std::bit_cast<double>(pv->beforeBits(pv->pair(at.i, at.j)));
    }
    double after(const ArraySpec& a, const CellAddress& at) const override {
      return builder_.classifier_.after(a, builder_.element(a, at));
    }
    int table(const ArraySpec& a, Index s, int v) const override {
      return pairTableOf(report_, a, s, v);
    }
    std::string spokenValue(const ArraySpec& a, int v) const override {
      return Builder::spokenValue(a, v);
    }
    std::string number(double x) const override { return displayNumber(x, builder_.display_); }

   private:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    const Builder& builder_;
    const RoutineReport& report_;
    std::vector<std::uint32_t> printOf_;  // by gate call: its print, or kNone
    // The values of the pair array and data set last read, by value.
    mutable const ArraySpec* pairArray_ = nullptr;
    mutable Index pairSet_ = 0;
    mutable std::vector<std::optional<Classifier::PairValue>> pairValues_;
  };

  const Problem& problem_;
  const FilledHost& host_;
  const RoutineRun& run_;
  Dims dims_;
  Classifier classifier_;
  Display display_;
  std::vector<Marks> shown_;  // per placed array: cells in a table
  mutable const ArraySpec* lastArray_ = nullptr;
  mutable std::size_t lastIndex_ = 0;
};

}  // namespace

RoutineReport buildReport(const Problem& problem, const FilledHost& host, const RoutineRun& run,
                          const Display& display, bool explained, AfterSums* after) {
  return Builder(problem, host, run, display).build(explained, after);
}

void explainReport(const Problem& problem, const FilledHost& host, const RoutineRun& run,
                   const Display& display, RoutineReport& report) {
  Builder(problem, host, run, display).explain(report);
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

int pairTable(const RoutineReport& report, const ArraySpec& a, Index s, int v) {
  return Builder::pairTableOf(report, a, s, v);
}

}  // namespace vorax::cli
