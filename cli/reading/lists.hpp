// What the reader keeps of each list of a model section while it reads the file, its CSV tables
// and the arrays handed over from Python: the keys an entry takes, the stores its values go to,
// and where each pair, component or group was first given, for "given twice" messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/problem.hpp"
#include "reading/checker.hpp"
#include "reading/schema.hpp"

namespace vorax::cli {

// The data sets an entry applies to.
struct DataSets {
  Index first = 1;
  Index last = 1;
};

// Where an entry was given, for "given twice" messages: entry k of a JSON list, or a line of a
// CSV table.
struct Origin {
  static constexpr std::uint32_t kCsv = 0x80000000u;
  static constexpr std::uint32_t kCsvBackward = 0x40000000u;  // a data-bank row's pair (j, i)
  static constexpr std::uint32_t kArrays = 0x20000000u;
  // 0: none; k + 1 for JSON entry k; kCsv | line for a CSV line (with kCsvBackward for the
  // row's second pair); kArrays | (i - 1) + n (j - 1) for pair (i, j) of arrays, kArrays | (i - 1)
  // for component i.
  std::uint32_t code = 0;
  static std::int64_t csvLine(std::uint32_t code) { return code & ~(kCsv | kCsvBackward); }
  static bool arrays(std::uint32_t code) { return (code & kCsv) == 0 && (code & kArrays) != 0; }
  static constexpr std::int64_t kMaxCsvLine = kCsvBackward - 1;  // the last line a code holds
};

// Records element `element` of `g` as given, with the value `x`.
inline void giveValue(GivenValues& g, Index element, double x) {
  const auto k = static_cast<std::size_t>(element - 1);
  if (k >= g.x.size()) return;
  g.x.set(k, x);
  if (!g.given[k]) {
    g.given.set(k);
    ++g.count;
  }
}

// One pair's values (value number, value) recorded in `g`, its vector from element `first`: a
// pair's vector lies in `width` cells one after another, value v at first + v - 1.
inline void givePair(GivenValues& g, Index first,
                     const std::vector<std::pair<int, double>>& values) {
  for (const auto& [v, x] : values) giveValue(g, first + v - 1, x);
}

// What one list needs for every entry, worked out once, and where its entries stand.
struct ListCache : ListPlace {
  std::vector<std::string> keys;  // the keys an entry takes, with free text
  // Pair lists: where in `keys` "pair", "dataset" (npos when not taken), "values" and the
  // first value name stand.
  std::size_t pairKey = 0, datasetKey = 0, valuesKey = 0, firstValueKey = 0;
  std::vector<GivenValues*> stores;       // by field (pair lists: one)
  std::vector<std::uint32_t> firstGiven;  // by entity and data set: the Origin code
  bool oneDataSet = false;                // the list's entries are for data set 1 only
  Index twiceIn = 0;                      // the data set of the last repeat found
};

// "/nrtl/pairs/3" or "FILE:LINE" for an entry of a list, given at `code`.
std::string originText(const ListPlace& lc, const std::vector<Component>& components,
                       std::uint32_t code);
// Where the value `name` of the entry given at `code` stands: its JSON pointer in `file`, or its
// CSV table's line and column.
Diagnostic entryPlace(const ListPlace& lc, const std::string& file,
                      const std::vector<Component>& components, std::uint32_t code,
                      const std::string& name);

// The lists of the problem's model sections, each with its cache, by "section/list".
class Lists {
 public:
  Lists(const Checker& c, Problem& p) : c_(c), p_(p) {}

  ListCache& cache(const SectionSchema& s, const ListSchema& l);
  // The cache of `list` of `section`; null when nothing of it was read.
  const ListCache* find(std::string_view section, std::string_view list) const;
  GivenValues& store(const SectionSchema& s, const Field& f, int part);
  // Claims entity `entity` of data sets `sets` for a list entry; the earlier origin when one of
  // them is taken already.
  std::optional<std::uint32_t> claim(ListCache& lc, Index entities, Index entity, DataSets sets,
                                     Origin origin);
  // "/nrtl/pairs/3" or "FILE:LINE" for an earlier entry of a list.
  std::string originText(const ListCache& lc, std::uint32_t code) const;
  // Where the value `name` of the entry given at `code` stands: its JSON pointer, or its CSV
  // table's line and column.
  Diagnostic entryPlace(const ListCache& lc, std::uint32_t code, const std::string& name) const;
  // One pair vector's values (value number, value) stored for data sets `sets`, once no other
  // entry of the list has given the pair for them; `twice` reports a repeat.
  void storePair(const SectionSchema& s, const ListSchema& l, Index i, Index j, DataSets sets,
                 const std::vector<std::pair<int, double>>& values, Origin origin,
                 const std::function<void(const std::string&)>& twice);
  // "pair (A, B) of the NRTL parameters is given twice for data set 1 (also at ...)": pair (i, j)
  // of list `lc`, of array `a`, claimed already at `earlier`.
  std::string givenTwice(const ListCache& lc, const ArraySpec& a, Index i, Index j,
                         std::uint32_t earlier) const;

 private:
  const Checker& c_;
  Problem& p_;
  std::unordered_map<std::string, ListCache> lists_;  // by "section/list"
  const ListSchema* lastList_ = nullptr;              // the list cache() found last, and its cache
  ListCache* lastCache_ = nullptr;
};

}  // namespace vorax::cli
