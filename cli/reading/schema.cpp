/*
 * Derives the layout of a problem file's model sections from the routine table, so that sections,
 * lists and fields are not declared a second time. makeSchemas merges routines that share a
 * section, and schemas() keeps the result for the lookups by name. Also here are the text naming
 * the known routines and the lookup of element symbols.
 */
#include "reading/schema.hpp"

#include <algorithm>
#include <iterator>

#include "models/table.hpp"

namespace vorax::cli {

namespace {

// The order is the data: atomicNumber returns the index plus one, so a symbol inserted or moved
// changes the numbers after it.
const char* const kElements[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

ListKind kindOf(Layout layout) {
  switch (layout) {
    case Layout::Pair:
    case Layout::TauPair:
      return ListKind::Pairs;
    case Layout::Group:
      return ListKind::Groups;
    case Layout::ComponentOnce:
      return ListKind::Map;
    default:
      return ListKind::Components;
  }
}

std::vector<SectionSchema> makeSchemas() {
  std::vector<SectionSchema> schemas;
  for (const RoutineSpec& r : routineTable()) {
    auto s = std::find_if(schemas.begin(), schemas.end(),
                          [&](const SectionSchema& x) { return x.name == r.section; });
    if (s == schemas.end()) {
      schemas.push_back({std::string(r.section), {}, {}, false});
      // push_back may reallocate and invalidate s, so it is set again before use; l is treated the
      // same way below.
      s = schemas.end() - 1;
    }
    s->routines.push_back(&r);
    s->parFetch = s->parFetch || r.parFetch;
    for (const ArraySpec& a : r.arrays) {
      if (a.source.empty()) continue;
      auto l = std::find_if(s->lists.begin(), s->lists.end(),
                            [&](const ListSchema& x) { return x.name == a.source.list; });
      if (l == s->lists.end()) {
        // The first array that names a list fixes its kind; later arrays of the same list add
        // fields only.
        s->lists.push_back({std::string(a.source.list), kindOf(a.layout), {}});
        l = s->lists.end() - 1;
      }
      const bool known = std::any_of(l->fields.begin(), l->fields.end(),
                                     [&](const Field& f) { return f.name == a.source.field; });
      // A field shared by several routines is kept once, with the routine and array that come
      // first in the table. The stored pointers refer to the table's own elements.
      if (!known) l->fields.push_back({std::string(a.source.field), &r, &a});
    }
  }
  // Groups are listed before components, whose group counts name them.
  for (SectionSchema& s : schemas) {
    // A stable sort keeps the table's order among the groups and among the other lists.
    std::stable_sort(s.lists.begin(), s.lists.end(), [](const ListSchema& a, const ListSchema& b) {
      return a.kind == ListKind::Groups && b.kind != ListKind::Groups;
    });
  }
  return schemas;
}

}  // namespace

const ListSchema* SectionSchema::list(std::string_view listName) const {
  for (const ListSchema& l : lists) {
    if (l.name == listName) return &l;
  }
  return nullptr;
}

// List names come first, then a CSV key for each list of pairs, such as "pairs_csv" for "pairs",
// then the switch if any routine of the section sets parFetch.
std::vector<std::string> SectionSchema::keys() const {
  std::vector<std::string> out;
  for (const ListSchema& l : lists) out.push_back(l.name);
  for (const ListSchema& l : lists) {
    if (l.kind == ListKind::Pairs) out.push_back(csvKey(l));
  }
  if (parFetch) out.push_back("alternative_factor_switch");
  return out;
}

const std::vector<SectionSchema>& schemas() {
  // Built on the first call and kept until the program ends, so pointers from findSection and
  // list() stay valid.
  static const std::vector<SectionSchema> s = makeSchemas();
  return s;
}

const SectionSchema* findSection(std::string_view name) {
  for (const SectionSchema& s : schemas()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::string csvKey(const ListSchema& list) { return list.name + "_csv"; }

std::string knownRoutines() {
  std::string names;
  for (const RoutineSpec& r : routineTable()) {
    names += (names.empty() ? "" : ", ") + std::string(r.name);
  }
  return names + " (with or without the VORAX_ prefix)";
}

int atomicNumber(std::string_view symbol) {
  // The match is exact, case included: "C" is at index 5 and gives 6, while "c" gives 0, as does
  // any unknown symbol.
  for (std::size_t a = 0; a < std::size(kElements); ++a) {
    if (symbol == kElements[a]) return static_cast<int>(a) + 1;
  }
  return 0;
}

}  // namespace vorax::cli
