// What every cell's category must agree with, checked from what the library was seen to do: the
// warnings it issued about pairs (read here from the printed records, independently of the
// report's own reading) and the cells whose bits it changed. Shared by the property test and the
// categories fuzz target.
//
// For a routine that reconciles pairs (in place, or into a working copy):
//   - a cell is in conflict (kept on the first side, overwritten on the second) exactly where the
//     library warned about its pair and value;
//   - a cell changed without a warning is filled; a filled cell took the other side's value;
//   - an equal cell is unchanged and its two sides compare equal as 64-bit reals;
//   - a cell left as given, not given, or not part of the routine is unchanged.
// For the ten-value completion (no warnings) a cell is filled exactly where it changed. For the
// Wilson and UNIQUAC set-up every coefficient order and flag is set by the routine (an order of 0
// that leaves the host's 0 as it was: no coefficients).
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "report/classify.hpp"
#include "run/filled_host.hpp"
#include "run/run.hpp"

namespace vorax::cli::checks {

using Key = std::tuple<Index, Index, Index, Index>;  // data set, value, first, second component

// The pairs the printed "NOT SYMMETRIC" warnings name. Component identifiers must be unique and
// without blanks (the generated problems' are); `unread` counts printed warnings not understood.
inline std::set<Key> printedPairs(const Problem& p, const RoutineRun& run, std::size_t& unread) {
  std::set<Key> out;
  auto index = [&](const std::string& id) -> Index {
    for (std::size_t k = 0; k < p.components.size(); ++k) {
      if (p.components[k].id == id) return static_cast<Index>(k) + 1;
    }
    return 0;
  };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t k = 0; k < run.prints.size(); ++k) {
    const auto& print = run.prints[k];
    if (print.issued.size() < 2) {
      ++unread;
      continue;
    }
    const std::string& r1 = print.issued[0];
    const std::string& r2 = print.issued[1];
    // "NRTL/3 BINARY PARAMETERS FOR COMPONENTS "A"-"B"": the value after '/' or '(' (else 1),
    // then two identifiers in the quote character that follows the heading.
    const std::size_t binary = r1.find(" BINARY PARAMETERS FOR ");
    const std::size_t ids = binary == std::string::npos ? binary : r1.find(' ', binary + 23);
    const std::size_t set = r2.find("(DATA SET ");
    if (ids == std::string::npos || ids + 1 >= r1.size() || set == std::string::npos) {
      ++unread;
      continue;
    }
    Index v = 1;
    const std::size_t mark = r1.find_first_of("/(");
    if (mark < binary && mark + 1 < r1.size() && digit(r1[mark + 1])) v = r1[mark + 1] - '0';
    const char quote = r1[ids + 1];
    const std::size_t close1 = r1.find(quote, ids + 2);
    const std::size_t open2 = close1 == std::string::npos ? close1 : r1.find(quote, close1 + 1);
    const std::size_t close2 = open2 == std::string::npos ? open2 : r1.find(quote, open2 + 1);
    if (close2 == std::string::npos) {
      ++unread;
      continue;
    }
    auto trimmed = [](std::string id) {
      while (!id.empty() && id.back() == ' ') id.pop_back();
      return id;
    };
    const Index i = index(trimmed(r1.substr(ids + 2, close1 - ids - 2)));
    const Index j = index(trimmed(r1.substr(open2 + 1, close2 - open2 - 1)));
    std::size_t at = set + 10;
    while (at < r2.size() && r2[at] == ' ') ++at;
    Index s = 0;
    while (at < r2.size() && digit(r2[at])) s = s * 10 + (r2[at++] - '0');
    out.insert({s, v, i, j});
  }
  return out;
}

inline const ArraySpec* arrayWith(const RoutineSpec& r, Rule rule) {
  for (const ArraySpec& a : r.arrays) {
    if (a.rule == rule && a.layout == Layout::Pair) return &a;
  }
  return nullptr;
}

// Every disagreement, one line each; empty when the categories agree with what was observed.
inline std::string disagreements(const Problem& p, const RoutineRun& run, const Classifier& c) {
  std::ostringstream out;
  const RoutineSpec& r = *run.routine;
  const Dims d = p.dims();
  const ArraySpec* inPlace = arrayWith(r, Rule::Symmetric);
  const ArraySpec* working = arrayWith(r, Rule::WorkingCopy);
  const ArraySpec* completed = arrayWith(r, Rule::SignedFill);
  auto where = [&](const ArraySpec& a, const CellAddress& at, Category k) {
    return std::string(a.title) + " value " + std::to_string(at.v) + " (" + std::to_string(at.i) +
           ", " + std::to_string(at.j) + ") data set " + std::to_string(at.s) + " is " +
           std::string(categoryKey(k)) + ": ";
  };
  if (inPlace != nullptr || working != nullptr) {
    const ArraySpec& a = inPlace != nullptr ? *inPlace : *working;
    const ArraySpec* src = inPlace != nullptr ? inPlace : c.sourceOf(a);
    std::size_t unread = 0;
    const std::set<Key> warned = printedPairs(p, run, unread);
    if (unread > 0) out << unread << " printed warnings not read\n";
    // Every gate call answered non-zero was printed, so the printed pairs are every warning.
    const bool allPrinted =
        run.prints.size() == run.gateCalls.size() && p.host.suppressionSwitch != 100;
    for (Index s = 1; s <= d.nset; ++s) {
      for (int v : a.shownValues) {
        for (Index i = 1; i <= d.n; ++i) {
          for (Index j = 1; j <= d.n; ++j) {
            if (i == j && inPlace != nullptr) continue;
            const CellAddress at{.s = s, .i = i, .j = j, .v = v};
            const CellAddress mirror{.s = s, .i = j, .j = i, .v = v};
            const Index e = elementOf(a, d, at);
            const Category k = c.classify(a, at);
            const bool conflict = k == Category::Kept || k == Category::Overwritten;
            const bool isWarned =
                i != j && warned.count({s, v, std::min(i, j), std::max(i, j)}) > 0;
            const bool changed = c.changed(a, e);
            const double x = c.before(*src, elementOf(*src, d, at));
            const double y = c.before(*src, elementOf(*src, d, mirror));
            const std::int64_t yBits = c.beforeBits(*src, elementOf(*src, d, mirror));
            if (allPrinted && conflict != isWarned) {
              out << where(a, at, k) << (isWarned ? "the library warned" : "no warning") << "\n";
            }
            if (conflict && (k == Category::Kept) != (i < j)) {
              out << where(a, at, k) << "the first side is kept, the second overwritten\n";
            }
            if (inPlace != nullptr && changed && !conflict && k != Category::Filled) {
              out << where(a, at, k) << "changed without a warning\n";
            }
            if (k == Category::Filled && c.afterBits(a, e) != yBits) {
              out << where(a, at, k) << "does not hold the other side's value\n";
            }
            if (k == Category::Filled && inPlace != nullptr && !changed) {
              out << where(a, at, k) << "unchanged\n";
            }
            if (k == Category::Equal && !(x == y)) {
              out << where(a, at, k) << "the two sides differ\n";
            }
            const bool still = k == Category::Equal || k == Category::Untouched ||
                               k == Category::Absent || k == Category::NotPart;
            if (still && inPlace != nullptr && changed) {
              out << where(a, at, k) << "but the library changed it\n";
            }
            if (k == Category::NotPart && changed) {
              out << where(a, at, k) << "but the library wrote it\n";
            }
          }
        }
      }
    }
  }
  if (completed != nullptr) {
    const ArraySpec& a = *completed;
    for (Index s = 1; s <= d.nset; ++s) {
      for (int v : a.shownValues) {
        for (Index i = 1; i <= d.n; ++i) {
          for (Index j = 1; j <= d.n; ++j) {
            if (i == j) continue;
            const CellAddress at{.s = s, .i = i, .j = j, .v = v};
            const Category k = c.classify(a, at);
            const bool changed = c.changed(a, elementOf(a, d, at));
            if (changed != (k == Category::Filled)) {
              out << where(a, at, k) << (changed ? "changed" : "unchanged") << "\n";
            }
            if (k == Category::Equal &&
                !(c.before(a, elementOf(a, d, at)) ==
                  c.before(a, elementOf(a, d, {.s = s, .i = j, .j = i, .v = v})))) {
              out << where(a, at, k) << "the two sides differ\n";
            }
          }
        }
      }
    }
  }
  for (const ArraySpec& a : r.arrays) {
    if (!a.everyCell) continue;
    for (Index s = 1; s <= d.nset; ++s) {
      for (Index i = 1; i <= d.n; ++i) {
        for (Index j = 1; j <= (a.layout == Layout::Pair ? d.n : 1); ++j) {
          if (a.layout == Layout::Pair && i == j) continue;
          const CellAddress at{.s = s, .i = i, .j = j, .v = 1};
          const Category k = c.classify(a, at);
          // A zero the routine writes over the host's zero is no coefficient at all.
          const Index e = elementOf(a, d, at);
          const bool none = a.layout == Layout::Pair && !c.changed(a, e) && c.after(a, e) == 0;
          if (k != (none ? Category::Absent : Category::Set)) {
            out << where(a, at, k) << "a result the routine writes\n";
          }
        }
      }
    }
  }
  return out.str();
}

}  // namespace vorax::cli::checks
