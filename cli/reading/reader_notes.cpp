/*
 * Places the notes a model makes about a problem's pairs, and later rebuilds the ones stored
 * compactly. atPair finds the list entry that gave a cell, then hands the checker either a full
 * diagnostic or a packed note of indexes and two reals. moreNote undoes that packing, so the cell
 * formula and the packed fields must agree in both. forEachNote merges shown and remaining notes
 * into one order.
 */
#include "reading/reader_notes.hpp"

#include <algorithm>
#include <cstring>

#include "models/table.hpp"

namespace vorax::cli {

bool ReaderNotes::sectionGiven() const {
  const auto& sections = p_.sections;
  return std::find(sections.begin(), sections.end(), r_.section) != sections.end();
}

const GivenValues* ReaderNotes::given(const ArraySpec& a) const {
  auto found = p_.values.find(keyOf(r_.section, a.source, 0));
  return found == p_.values.end() ? nullptr : &found->second;
}

namespace {

// The two reals of a packed note, bit for bit.
void packReals(PackedNote& n, double x, double y) {
  std::memcpy(&n.reals[0], &x, sizeof x);
  std::memcpy(&n.reals[2], &y, sizeof y);
}

double real(const PackedNote& n, int k) {
  double x = 0;
  std::memcpy(&x, &n.reals[2 * k], sizeof x);
  return x;
}

}  // namespace

void ReaderNotes::atPair(const ArraySpec& a, const CellAddress& at, const PairNote& note) {
  // Worded only when a branch needs it: a packed note stores no text, and moreNote words it again
  // from form and the reals.
  auto text = [&] { return r_.rules->pairNoteText(p_, r_, a, at, note); };
  // A null result is remembered too, since listOf_ is set whatever find returns. The section
  // cannot differ between calls because r_ is fixed.
  if (listOf_ != &a) {
    listOf_ = &a;
    list_ = lists_.find(r_.section, a.source.list);
  }
  const ListCache* found = list_;
  if (!found || found->firstGiven.empty()) {
    atSection(note.kind, text());
    return;
  }
  const ListCache& lc = *found;
  const Index n = static_cast<Index>(p_.components.size());
  // Zero-based, with i running fastest, then j, then s. With n = 2, (i 2, j 1, s 2) gives 1 + 0 +
  // 4 = 5; moreNote gets back s = 5 / 4 + 1 = 2, i = 5 % 2 + 1 = 2 and j = 5 / 2 % 2 + 1 = 1.
  const std::uint64_t cell = static_cast<std::uint64_t>((at.i - 1) + n * (at.j - 1)) +
                             static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) *
                                 static_cast<std::uint64_t>(at.s - 1);
  const std::uint32_t code = lc.firstGiven[static_cast<std::size_t>(cell)];
  const auto& table = routineTable();
  // Both indexes are address differences, so r_ must be an element of routineTable() and a an
  // element of r_.arrays, not copies.
  const auto routine = static_cast<std::size_t>(&r_ - table.data());
  const auto array = static_cast<std::size_t>(&a - r_.arrays.data());
  const bool packs = cell <= UINT32_MAX && routine < PackedNote::kWhole && array <= UINT8_MAX &&
                     at.v >= 0 && at.v <= UINT8_MAX;
  auto whole = [&] {
    Diagnostic d = lists_.entryPlace(lc, code, valueName(a, static_cast<int>(at.v)));
    d.message = text();
    d.array = &a;
    d.cell = at;
    return d;
  };
  if (c_.counts(note.kind)) {
    c_.noteShown(whole());
    return;
  }
  if (!packs) {
    // Counted already: kept whole with the rest.
    PackedNote kept;
    // Taken before keepWhole adds the diagnostic, so that it is the index moreNote looks up in
    // whole.
    kept.code = static_cast<std::uint32_t>(c_.wholeNotes());
    c_.notePacked(kept);
    c_.keepWhole(whole());
    return;
  }
  PackedNote packed;
  packed.code = code;
  packed.cell = static_cast<std::uint32_t>(cell);
  packed.routine = static_cast<std::uint8_t>(routine);
  packed.array = static_cast<std::uint8_t>(array);
  packed.value = static_cast<std::uint8_t>(at.v);
  packed.form = static_cast<std::uint8_t>(note.form);
  // moreNote looks up the list by this routine and array and dereferences what it finds, so the
  // list must be registered too.
  c_.notedList(packed.routine, packed.array, lc);
  packReals(packed, note.x, note.y);
  c_.notePacked(packed);
}

void ReaderNotes::atSection(int kind, const std::string& text) {
  c_.note(sectionGiven() ? Place() / r_.section : Place(), kind, text);
}

Position entryPosition(const PackedNote& n) {
  std::int64_t lineColumn[2] = {};
  std::memcpy(lineColumn, n.reals, sizeof lineColumn);
  return {lineColumn[0], lineColumn[1]};
}

Diagnostic moreNote(const Problem& p, std::size_t k, bool worded) {
  const MoreNotes& more = p.moreNotes;
  const PackedNote& n = more.packed[k];
  if (n.routine == PackedNote::kWhole) return more.whole[n.code];
  if (n.routine == PackedNote::kEntry) {
    // In these notes array indexes more.lists directly, cell indexes texts, and value counts from
    // 1.
    const ListPlace& l = more.lists[n.array].place;
    Diagnostic d = entryPlace(l, p.file, p.components, n.code,
                              l.valueNames[static_cast<std::size_t>(n.value - 1)]);
    d.at = k < more.positions.size() ? more.positions[k] : entryPosition(n);
    d.csvField = -1;
    if (worded) d.message = more.texts[n.cell];
    return d;
  }
  const RoutineSpec& r = routineTable()[n.routine];
  const ArraySpec& a = r.arrays[n.array];
  const auto count = static_cast<std::uint64_t>(p.components.size());
  const CellAddress at{.s = static_cast<Index>(n.cell / (count * count) + 1),
                       .i = static_cast<Index>(n.cell % count + 1),
                       .j = static_cast<Index>(n.cell / count % count + 1),
                       .v = n.value};
  const ListPlace* place = nullptr;
  for (const NotedList& l : more.lists) {
    if (l.routine == n.routine && l.array == n.array) place = &l.place;
  }
  Diagnostic d = entryPlace(*place, p.file, p.components, n.code, valueName(a, n.value));
  if (k < more.positions.size() && more.positions[k].known()) d.at = more.positions[k];
  if (worded) {
    d.message = r.rules->pairNoteText(
        p, r, a, at, {.kind = 0, .form = n.form, .x = real(n, 0), .y = real(n, 1)});
  }
  d.array = &a;
  d.cell = at;
  return d;
}

void forEachNote(const Problem& p, std::size_t first, std::size_t last,
                 const std::function<void(const Diagnostic&)>& f) {
  // Shown note s is note s + shownAt[s] of all: s shown ones and shownAt[s] of the rest before it.
  const std::vector<std::size_t>& at = p.moreNotes.shownAt;
  const std::size_t shown = std::min(p.notes.size(), at.size());
  // With shownAt {0, 2}, shown notes stand at 0 and 1 + 2 = 3, the rest at 1 and 2. Starting from
  // first = 2, s stops at 1 and k is 1, the second of the rest.
  std::size_t s = 0;
  while (s < shown && s + at[s] < first) ++s;
  std::size_t k = first - s;  // the first of the rest from `first` on
  for (std::size_t m = first; m < last; ++m) {
    if (s < shown && s + at[s] == m) {
      f(p.notes[s++]);
    } else {
      f(moreNote(p, k++));
    }
  }
}

void forEachNote(const Problem& p, const std::function<void(const Diagnostic&)>& f) {
  forEachNote(p, 0, p.noteCount(), f);
}

void keepNotesWhole(Problem& p) {
  MoreNotes& more = p.moreNotes;
  std::vector<Diagnostic> whole;
  whole.reserve(more.packed.size());
  // Every note is rebuilt before any is overwritten, because moreNote still reads the packed
  // notes, lists, texts and positions.
  for (std::size_t k = 0; k < more.packed.size(); ++k) whole.push_back(moreNote(p, k));
  for (std::size_t k = 0; k < more.packed.size(); ++k) {
    // Only code is set afterwards, so a default PackedNote has to carry kWhole as its routine for
    // moreNote to read whole.
    more.packed[k] = PackedNote{};
    more.packed[k].code = static_cast<std::uint32_t>(k);
  }
  more.whole = std::move(whole);
  more.lists.clear();
  more.texts.clear();
  more.positions.clear();
}

}  // namespace vorax::cli
