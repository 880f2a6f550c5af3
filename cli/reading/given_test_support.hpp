// What the reader's tests share: a check of one array's given values, element by element.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/problem.hpp"

namespace vorax::cli {

// Every element of the array kept under `key`: given exactly where `expected` says, with its
// value; the array has `cells` elements.
inline void expectGiven(const Problem& p, const std::string& key,
                        const std::map<Index, double>& expected, Index cells) {
  SCOPED_TRACE(key);
  auto found = p.values.find(key);
  ASSERT_NE(found, p.values.end());
  const GivenValues& g = found->second;
  ASSERT_EQ(g.x.size(), static_cast<std::size_t>(cells));
  EXPECT_EQ(g.count, expected.size());
  for (Index k = 1; k <= cells; ++k) {
    auto e = expected.find(k);
    EXPECT_EQ(g.has(k), e != expected.end()) << "element " << k;
    if (e != expected.end()) {
      EXPECT_EQ(g.at(k), e->second) << "element " << k;
    }
  }
}

}  // namespace vorax::cli
