// Values handed over as arrays, stored entry by entry as the problem file's lists store theirs.
// Every fault is located at the array: "/nrtl/alpha" for a whole array, and a pair's or a
// component's notes at "/nrtl/alpha/ETHANOL/WATER".
#include "reading/arrays.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "reading/reader.hpp"

namespace vorax::cli {

namespace {

// The layouts an array of a component list can give: one value per component, or a record.
bool componentShaped(Layout layout) {
  return layout == Layout::Component || layout == Layout::ComponentOnce || layout == Layout::Record;
}

// What an array gives: its section's list, and the pair value (by number) or the component
// field it holds. Null (or 0) where the names name nothing.
struct Target {
  const SectionSchema* section = nullptr;
  const ListSchema* list = nullptr;
  const Field* field = nullptr;  // component and map lists
  int value = 0;                 // pair lists
  const ArraySpec* array() const {
    return field ? field->array : list ? list->fields.front().array : nullptr;
  }
};

Target targetOf(const ArrayValues& av) {
  Target t;
  t.section = findSection(av.section);
  t.list = t.section ? t.section->list(av.list) : nullptr;
  if (!t.list || t.list->kind == ListKind::Groups) return t;
  if (t.list->kind == ListKind::Pairs) {
    const ArraySpec& a = *t.list->fields.front().array;
    for (int v = 1; v <= a.width; ++v) {
      if (valueName(a, v) == av.field) t.value = v;
    }
  } else {
    for (const Field& f : t.list->fields) {
      if (f.name == av.field && componentShaped(f.array->layout)) t.field = &f;
    }
  }
  return t;
}

// Columns of a pair array taken at a time, laid out by columns.
constexpr Index kStripColumns = 64;

// Rows of the array taken at a time into a strip: the strip's cache line of each column is
// then written whole, from rows that stay in the cache.
constexpr std::size_t kStripRows = 8;

// Columns [first, first + count) of an n x n array stored by rows, laid out by columns: column c
// of the strip from x[c * rows], each row of the array read once for all of them.
struct Strip {
  std::vector<double> x;
  std::vector<std::uint8_t> given;
  void take(const ArrayValues& av, std::size_t rows, std::size_t first, std::size_t count) {
    x.resize(rows * count);
    given.resize(rows * count);
    const auto cols = static_cast<std::size_t>(av.cols);
    double* const xs = x.data();  // (a byte stored may alias anything: held here, not reread)
    std::uint8_t* const gs = given.data();
    for (std::size_t r0 = 0; r0 < rows; r0 += kStripRows) {
      const std::size_t rEnd = std::min(rows, r0 + kStripRows);
      for (std::size_t c = 0; c < count; ++c) {
        const double* from = av.x + r0 * cols + first + c;
        const std::uint8_t* g = av.given + r0 * cols + first + c;
        for (std::size_t r = r0; r < rEnd; ++r, from += cols, g += cols) {
          xs[c * rows + r] = *from;
          gs[c * rows + r] = *g;
        }
      }
    }
  }
};

// The data sets an array's values are stored for.
Index setsOf(const Target& t, const ArrayValues& av, const Problem& p) {
  const bool once = t.list->kind == ListKind::Map || t.array()->layout == Layout::TauPair ||
                    t.array()->layout == Layout::ComponentOnce;
  return av.dataset != 0 || once ? 1 : p.datasets;
}

}  // namespace

std::vector<std::string> releaseArraySources(Problem& problem,
                                             const std::vector<ArrayValues>& arrays) {
  // A source whose given cells number what its arrays give holds nothing of the file's.
  std::map<std::string, std::size_t> fromArrays;
  for (const ArrayValues& av : arrays) {
    const Target t = targetOf(av);
    if (!t.array() || (t.list->kind == ListKind::Pairs ? t.value == 0 : !t.field)) continue;
    const auto cells = static_cast<std::size_t>(av.rows * av.cols);
    const auto given = static_cast<std::size_t>(
        std::count_if(av.given, av.given + cells, [](std::uint8_t g) { return g != 0; }));
    fromArrays[keyOf(t.section->name, t.array()->source, 0)] +=
        given * static_cast<std::size_t>(setsOf(t, av, problem));
  }
  std::vector<std::string> released;
  for (const auto& [key, count] : fromArrays) {
    auto found = problem.values.find(key);
    if (found == problem.values.end() || found->second.count != count) continue;
    found->second.x.clear();
    released.push_back(key);
  }
  return released;
}

void fillFromArrays(const HostBlockOf& blockOf, const Problem& problem,
                    const std::vector<ArrayValues>& arrays,
                    const std::vector<std::string>& released) {
  const Dims d = problem.dims();
  for (const ArrayValues& av : arrays) {
    const Target t = targetOf(av);
    const ArraySpec* a = t.array();
    if (!a) continue;
    if (std::find(released.begin(), released.end(), keyOf(t.section->name, a->source, 0)) ==
        released.end()) {
      continue;  // the host took these from the reader's copy
    }
    const refhost::Block* placed = blockOf(*a);
    if (!placed) continue;  // no routine that runs takes it
    const refhost::Block& b = *placed;
    const Index sets = setsOf(t, av, problem);
    for (Index k = 0; k < sets; ++k) {
      const Index s = av.dataset != 0 ? av.dataset : k + 1;
      for (Index r = 0; r < av.rows; ++r) {
        for (Index c = 0; c < av.cols; ++c) {
          const auto cell = static_cast<std::size_t>(r * av.cols + c);
          if (av.given[cell] == 0) continue;
          CellAddress at{.s = s, .i = r + 1};
          if (t.list->kind == ListKind::Pairs) {
            at.j = c + 1;
            at.v = t.value;
          } else {
            at.v = c + 1;
          }
          b.setReal(elementOf(*a, d, at), av.x[cell]);
        }
      }
    }
  }
}

ArraysReader::ArraysReader(ProblemReader& reader)
    : reader_(reader), c_(reader.checker()), p_(reader.problem()), lists_(reader.lists()) {}

void ArraysReader::read(const std::vector<ArrayValues>& arrays) {
  const Index n = static_cast<Index>(p_.components.size());
  const Dims d = p_.dims();
  // Each array once checked, then its list stored: pair lists pair by pair, component lists
  // component by component, so that a pair or a component is one entry however many arrays
  // give its values.
  struct Use {
    const ArrayValues* values;
    const SectionSchema* section;
    const ListSchema* list;
    const Field* field;  // component and map lists
    int value;           // pair lists: the value's number
  };
  std::vector<Use> uses;
  for (const ArrayValues& av : arrays) {
    // A place keeps its parent by address: each one a variable of its own.
    const Place root;
    const Place sectionAt = root / std::string_view(av.section);
    const Place at = sectionAt / std::string_view(av.field);
    const Target t = targetOf(av);
    const SectionSchema* s = t.section;
    if (!s) {
      c_.error(sectionAt, "unknown model section " + inQuotes(av.section));
      continue;
    }
    const ListSchema* l = t.list;
    if (!l || l->kind == ListKind::Groups) {
      c_.error(at, "the section " + inQuotes(s->name) + " takes no values of " + inQuotes(av.list) +
                       " as arrays");
      continue;
    }
    Use use{&av, s, l, t.field, t.value};
    Index rows = n;
    Index cols = 1;
    if (l->kind == ListKind::Pairs) {
      const ArraySpec& a = *l->fields.front().array;
      if (use.value == 0) {
        std::string names;
        for (int v = 1; v <= a.width; ++v) names += (v == 1 ? "" : ", ") + valueName(a, v);
        c_.error(at, "unknown value " + inQuotes(av.field) + " of the " + std::string(a.title) +
                         "; the values are " + names);
        continue;
      }
      cols = n;
    } else {
      if (!use.field) {
        std::string names;
        for (const Field& f : l->fields) {
          if (componentShaped(f.array->layout)) names += (names.empty() ? "" : ", ") + f.name;
        }
        c_.error(at, "no per-component values " + inQuotes(av.field) + " in the section " +
                         inQuotes(s->name) + "; its per-component values are " + names);
        continue;
      }
      if (use.field->array->layout == Layout::Record) cols = use.field->array->width;
    }
    const bool oneDataSet = l->kind == ListKind::Map ||
                            l->fields.front().array->layout == Layout::TauPair ||
                            l->fields.front().array->layout == Layout::ComponentOnce;
    if (av.dataset < 0 || av.dataset > p_.datasets || (oneDataSet && av.dataset > 1)) {
      c_.error(at, "data set " + std::to_string(av.dataset) + " does not exist; " +
                       (oneDataSet ? std::string("these values have one data set")
                                   : "the problem has " + std::to_string(p_.datasets)));
      continue;
    }
    if (av.rows != rows || av.cols != cols) {
      c_.error(at, "an array of " + std::to_string(av.rows) + " x " + std::to_string(av.cols) +
                       " values; the problem's " + std::to_string(n) + " components take " +
                       std::to_string(rows) + " x " + std::to_string(cols));
      continue;
    }
    uses.push_back(use);
  }
  if (c_.full()) return;

  std::vector<std::pair<int, double>> values;
  for (std::size_t first = 0; first < uses.size(); ++first) {
    const Use& u = uses[first];
    bool seen = false;  // the list was stored with an earlier array
    for (std::size_t k = 0; k < first; ++k) seen = seen || uses[k].list == u.list;
    if (seen) continue;
    std::vector<const Use*> mine;
    for (std::size_t k = first; k < uses.size(); ++k) {
      if (uses[k].list == u.list) mine.push_back(&uses[k]);
    }
    const SectionSchema& s = *u.section;
    const ListSchema& l = *u.list;
    ListCache& lc = lists_.cache(s, l);
    lc.arraysPointer = "/" + pointerToken(s.name);
    const auto id = [&](Index i) {
      return pointerToken(p_.components[static_cast<std::size_t>(i - 1)].id);
    };
    if (l.kind == ListKind::Pairs) {
      const ArraySpec& a = *l.fields.front().array;
      const Index sets = a.layout == Layout::TauPair ? 1 : p_.datasets;
      // The pairs in the list's order, the first component running fastest: down a column of
      // the arrays, which are stored by rows. A strip of columns is first copied into one laid
      // out by columns, so that the values are read where they lie together.
      const auto rows = static_cast<std::size_t>(n);
      std::vector<Strip> strips(mine.size());
      // The pair stored, and what is told of it: made once for every pair of the list.
      Index ds = 1, i = 1, j = 1;
      std::uint32_t pair = 0;
      const bool noted = reader_.notesEntries(s);
      const EntryNote note = [&](int v, int kind, const std::string& what) {
        c_.noteOnEntry(kind, lc, Origin::kArrays | pair, v, {}, what, [&] {
          const std::string value = v > 0 ? "/" + pointerToken(valueName(a, v)) : "";
          return Diagnostic{
              c_.file(), true, lc.arraysPointer + value + "/" + id(i) + "/" + id(j), {}, what};
        });
      };
      lc.oneDataSet = a.layout == Layout::TauPair;
      GivenValues& g = *lc.stores.front();
      for (ds = 1; ds <= sets; ++ds) {
        for (Index jb = 1; jb <= n; jb += kStripColumns) {
          const Index jEnd = std::min(n, jb + kStripColumns - 1);
          for (std::size_t k = 0; k < mine.size(); ++k) {
            strips[k].take(*mine[k]->values, rows, static_cast<std::size_t>(jb - 1),
                           static_cast<std::size_t>(jEnd - jb + 1));
          }
          for (j = jb; j <= jEnd; ++j) {
            // Pair (i, j)'s vector follows pair (i - 1, j)'s.
            const Index column = elementOf(a, d, {.s = ds, .i = 1, .j = j, .v = 1});
            for (i = 1; i <= n; ++i) {
              values.clear();
              const auto cell =
                  static_cast<std::size_t>(j - jb) * rows + static_cast<std::size_t>(i - 1);
              for (std::size_t k = 0; k < mine.size(); ++k) {
                const ArrayValues& av = *mine[k]->values;
                if ((av.dataset == 0 || av.dataset == ds) && strips[k].given[cell] != 0) {
                  values.emplace_back(mine[k]->value, strips[k].x[cell]);
                }
              }
              if (values.empty()) continue;
              pair = static_cast<std::uint32_t>((i - 1) + n * (j - 1));
              if (noted) reader_.noteEntry(s, values, note, a, {.s = ds, .i = i, .j = j});
              // Stored as storePair stores a file's entry, the list and column found once.
              if (auto earlier =
                      lists_.claim(lc, n * n, pair, {ds, ds}, Origin{Origin::kArrays | pair})) {
                c_.error(Place() / std::string_view(s.name),
                         lists_.givenTwice(lc, a, i, j, *earlier));
                continue;
              }
              givePair(g, column + (i - 1) * a.width, values);
            }
          }
        }
      }
      continue;
    }
    // Components: one entry per component and data set, of every field given.
    const bool once =
        l.kind == ListKind::Map || l.fields.front().array->layout == Layout::ComponentOnce;
    const Index sets = once ? 1 : p_.datasets;
    for (Index ds = 1; ds <= sets; ++ds) {
      for (Index i = 1; i <= n; ++i) {
        bool any = false;
        for (const Use* m : mine) {
          const ArrayValues& av = *m->values;
          if (av.dataset != 0 && av.dataset != ds) continue;
          for (Index c = 0; c < av.cols && !any; ++c) {
            any = av.given[static_cast<std::size_t>((i - 1) * av.cols + c)] != 0;
          }
        }
        if (!any) continue;
        if (l.kind != ListKind::Map) {
          lc.oneDataSet = false;
          if (auto earlier =
                  lists_.claim(lc, n, i - 1, {ds, ds},
                               Origin{Origin::kArrays | static_cast<std::uint32_t>(i - 1)})) {
            c_.error(Place() / std::string_view(s.name),
                     "component " + inQuotes(p_.components[static_cast<std::size_t>(i - 1)].id) +
                         " is given twice for data set " + std::to_string(lc.twiceIn) +
                         " (also at " + lists_.originText(lc, *earlier) + ")");
            continue;
          }
        }
        for (const Use* m : mine) {
          const ArrayValues& av = *m->values;
          if (av.dataset != 0 && av.dataset != ds) continue;
          const std::size_t fieldIndex = static_cast<std::size_t>(m->field - l.fields.data());
          GivenValues& g = *lc.stores[fieldIndex];
          for (Index c = 0; c < av.cols; ++c) {
            const auto cell = static_cast<std::size_t>((i - 1) * av.cols + c);
            if (av.given[cell] == 0) continue;
            giveValue(g, elementOf(*m->field->array, d, {.s = ds, .i = i, .v = c + 1}), av.x[cell]);
          }
        }
      }
    }
  }
}

}  // namespace vorax::cli
