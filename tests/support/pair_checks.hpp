// Test support for the pair-reconciling routines: what the gate was asked, what was printed, and
// which cells of a pair array kept their canary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/host.hpp"

namespace vt {

// The message numbers of the gate calls, in call order.
inline std::vector<std::int64_t> gateMessageNumbers() {
  std::vector<std::int64_t> numbers;
  for (const auto& call : vorax::refhost::gateCalls()) numbers.push_back(call.messageNumber);
  return numbers;
}

// Record 1 of every printed message, in order: enough to show which pair each warning named.
inline std::vector<std::string> printedFirstRecords() {
  std::vector<std::string> out;
  for (const auto& p : vorax::refhost::prints()) out.push_back(p.issued.at(0));
  return out;
}

// Gate answers with what a routine that issues on a non-zero answer does with them.
struct GateAnswer {
  std::int64_t answer;
  bool nonZeroIssues;  // every routine but the GMWIPB working copy
  bool positiveIssues;
};
inline const GateAnswer kGateAnswers[] = {
    {0, false, false}, {1, true, true}, {2, true, true}, {-1, true, false}};

// Every cell of `p` (nset data sets) that `touched(v, i, j, s)` does not name still holds the
// canary, bit for bit.
inline void expectCanaryExcept(const PairBlock& p, Index nset,
                               const std::function<bool(Index, Index, Index, Index)>& touched) {
  for (Index s = 1; s <= nset; ++s)
    for (Index j = 1; j <= p.n; ++j)
      for (Index i = 1; i <= p.n; ++i)
        for (Index v = 1; v <= p.V; ++v) {
          if (touched(v, i, j, s)) continue;
          EXPECT_EQ(p.raw(v, i, j, s), kCanary)
              << "value " << v << " of pair (" << i << ", " << j << ") in data set " << s;
        }
}

}  // namespace vt
