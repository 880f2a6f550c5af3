/*
 * Collects the values that list entries give and remembers where each pair or other entity was
 * first given, so that a repeat can be reported with both places. A pair goes through storePair():
 * cache() finds or sets up the list's record, claim() reserves the pair for its data sets, and
 * only then are the values written to the store in the Problem. The origin codes kept by claim()
 * are later turned into text or a Diagnostic. Component and data set counts must be settled before
 * the first entry, because the tables are sized once.
 */
#include "reading/lists.hpp"

#include <algorithm>

namespace vorax::cli {

// The shortcut compares the schema's address, so each ListSchema must stay in place while entries
// are read. lastCache_ stays valid as lists are added, since an unordered_map does not move its
// elements.
ListCache& Lists::cache(const SectionSchema& s, const ListSchema& l) {
  // Entries of one list come one after the other: the list of the last entry is looked up once.
  if (&l == lastList_) return *lastCache_;
  ListCache& lc = lists_[s.name + "/" + l.name];
  lastList_ = &l;
  lastCache_ = &lc;
  // Stores are filled last, so an empty vector means the list is not set up yet.
  if (lc.stores.empty()) {
    switch (l.kind) {
      case ListKind::Pairs: {
        const ArraySpec& a = *l.fields.front().array;
        lc.keys = {"pair"};
        if (a.layout != Layout::TauPair) lc.keys.push_back("dataset");
        lc.keys.push_back("values");
        for (int v = 1; v <= a.width; ++v) {
          lc.valueNames.push_back(valueName(a, v));
          lc.keys.push_back(lc.valueNames.back());
        }
        break;
      }
      case ListKind::Components:
        lc.keys = {"component", "dataset"};
        for (const Field& f : l.fields) lc.keys.push_back(f.name);
        break;
      case ListKind::Groups:
        lc.keys = {"name", "dataset"};
        for (const Field& f : l.fields) lc.keys.push_back(f.name);
        break;
      case ListKind::Map:
        break;
    }
    lc.keys = withFreeText(lc.keys);
    // The positions are looked up after withFreeText(), so that they index the final key list.
    if (l.kind == ListKind::Pairs) {
      const auto at = [&](const std::string& key) {
        const auto k = std::find(lc.keys.begin(), lc.keys.end(), key);
        return k == lc.keys.end() ? std::string::npos
                                  : static_cast<std::size_t>(k - lc.keys.begin());
      };
      lc.pairKey = at("pair");
      lc.datasetKey = at("dataset");
      lc.valuesKey = at("values");
      lc.firstValueKey = at(lc.valueNames.front());
    }
    for (const Field& f : l.fields) lc.stores.push_back(&store(s, f, 0));
  }
  return lc;
}

const ListCache* Lists::find(std::string_view section, std::string_view list) const {
  auto found = lists_.find(std::string(section) + "/" + std::string(list));
  return found == lists_.end() ? nullptr : &found->second;
}

// Sizes the store on first use from the dimensions of that moment; later calls return it
// unchanged, and giveValue() drops elements beyond its end.
GivenValues& Lists::store(const SectionSchema& s, const Field& f, int part) {
  GivenValues& g = p_.values[keyOf(s.name, f.array->source, part)];
  if (g.x.empty()) {
    const auto cells = static_cast<std::size_t>(cellCount(*f.array, p_.dims()));
    g.x.assign(cells);
    g.given.assign(cells);
  }
  return g;
}

// `entity` counts from 0, and slot 0 means free, so an origin code must not be 0. With 3
// components, pair (2, 3) is entity 1 + 3 * 2 = 7 of 9, and in data set 2 its slot is 7 + 9 = 16.
std::optional<std::uint32_t> Lists::claim(ListCache& lc, Index entities, Index entity,
                                          DataSets sets, Origin origin) {
  const Index blocks = lc.oneDataSet ? 1 : p_.datasets;
  if (lc.firstGiven.empty()) {
    lc.firstGiven.assign(static_cast<std::size_t>(entities * blocks), 0);
  }
  for (Index s = sets.first; s <= sets.last; ++s) {
    const std::uint32_t earlier =
        lc.firstGiven[static_cast<std::size_t>(entity + entities * (s - 1))];
    if (earlier != 0) {
      lc.twiceIn = s;
      return earlier;
    }
  }
  // Marks only after every data set was found free, so a refused entry leaves no partial claim.
  for (Index s = sets.first; s <= sets.last; ++s) {
    lc.firstGiven[static_cast<std::size_t>(entity + entities * (s - 1))] = origin.code;
  }
  return std::nullopt;
}

std::string originText(const ListPlace& lc, const std::vector<Component>& components,
                       std::uint32_t code) {
  // Tested first because a large CSV line number can itself contain the kArrays bit.
  if ((code & Origin::kCsv) != 0) {
    return lc.csvFile + ":" + std::to_string(Origin::csvLine(code));
  }
  if (Origin::arrays(code)) {
    const auto n = static_cast<std::uint32_t>(components.size());
    const std::uint32_t at = code & ~Origin::kArrays;
    const auto id = [&](std::uint32_t k) { return "/" + pointerToken(components[k].id); };
    // For 3 components, at = 7 names the second component as row (7 % 3 = 1) and the third as
    // column (7 / 3 = 2).
    return lc.arraysPointer + (lc.valueNames.empty() ? id(at) : id(at % n) + id(at / n));
  }
  return lc.jsonPointer + "/" + std::to_string(code - 1);
}

Diagnostic entryPlace(const ListPlace& lc, const std::string& file,
                      const std::vector<Component>& components, std::uint32_t code,
                      const std::string& name) {
  if ((code & Origin::kCsv) != 0) {
    const bool backward = (code & Origin::kCsvBackward) != 0;
    const std::size_t v = static_cast<std::size_t>(
        std::find(lc.valueNames.begin(), lc.valueNames.end(), name) - lc.valueNames.begin());
    // Columns of the backward pair follow the forward ones: with 3 value names, the second value
    // is at index 1 forward and 4 backward.
    const std::size_t k = (backward ? lc.valueNames.size() : 0) + v;
    return Diagnostic{lc.csvFile, false,
                      {},         {Origin::csvLine(code), 1},
                      {},         k < lc.csvFields.size() ? lc.csvFields[k] : -1};
  }
  if (Origin::arrays(code)) {
    // "/nrtl/alpha/ETHANOL/WATER": the value's array, its row and its column.
    const std::string at = originText(lc, components, code);
    // The value's name goes between the arrays' pointer and the row and column, hence the prefix
    // is cut off `at`.
    return Diagnostic{
        file,
        true,
        lc.arraysPointer + "/" + pointerToken(name) + at.substr(lc.arraysPointer.size()),
        {},
        {}};
  }
  return Diagnostic{
      file, true, originText(lc, components, code) + "/" + pointerToken(name), {}, {}};
}

std::string Lists::originText(const ListCache& lc, std::uint32_t code) const {
  return vorax::cli::originText(lc, p_.components, code);
}

Diagnostic Lists::entryPlace(const ListCache& lc, std::uint32_t code,
                             const std::string& name) const {
  return vorax::cli::entryPlace(lc, c_.file(), p_.components, code, name);
}

void Lists::storePair(const SectionSchema& s, const ListSchema& l, Index i, Index j, DataSets sets,
                      const std::vector<std::pair<int, double>>& values, Origin origin,
                      const std::function<void(const std::string&)>& twice) {
  ListCache& lc = cache(s, l);
  const ArraySpec& a = *l.fields.front().array;
  // Must be set before claim(), which sizes its table by it on the first entry.
  lc.oneDataSet = a.layout == Layout::TauPair;
  const Index n = static_cast<Index>(p_.components.size());
  // A repeat in even one data set stores nothing, so the earlier values stand.
  if (auto earlier = claim(lc, n * n, (i - 1) + n * (j - 1), sets, origin)) {
    twice(givenTwice(lc, a, i, j, *earlier));
    return;
  }
  GivenValues& g = *lc.stores.front();
  const Dims d = p_.dims();
  for (Index ds = sets.first; ds <= sets.last; ++ds) {
    // Finds the element of value 1; givePair() reaches the others by offset.
    givePair(g, elementOf(a, d, {.s = ds, .i = i, .j = j, .v = 1}), values);
  }
}

// Reads lc.twiceIn, so call it straight after the claim() that failed, before another overwrites
// it.
std::string Lists::givenTwice(const ListCache& lc, const ArraySpec& a, Index i, Index j,
                              std::uint32_t earlier) const {
  return "pair (" + p_.components[static_cast<std::size_t>(i - 1)].id + ", " +
         p_.components[static_cast<std::size_t>(j - 1)].id + ") of the " + std::string(a.title) +
         " is given twice for data set " + std::to_string(lc.twiceIn) + " (also at " +
         originText(lc, earlier) + ")";
}

}  // namespace vorax::cli
