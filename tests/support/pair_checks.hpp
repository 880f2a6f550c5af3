// Test support for the pair-reconciling routines: what the gate was asked, what was printed, and
// which cells of a pair array kept their canary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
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

// Value v of side (i, j) and of side (j, i) of data set s.
inline void setSides(const PairBlock& p, Index v, Index i, Index j, Index s, double first,
                     double second) {
  p.set(v, i, j, s, first);
  p.set(v, j, i, s, second);
}

// Value v of every pair off the diagonal, in each of nset data sets.
inline void setOffDiagonal(const PairBlock& p, Index v, Index nset, double x) {
  for (Index s = 1; s <= nset; ++s)
    for (Index i = 1; i <= p.n; ++i)
      for (Index j = 1; j <= p.n; ++j)
        if (i != j) p.set(v, i, j, s, x);
}

// Gate answers with what a routine that issues on a non-zero answer does with them.
struct GateAnswer {
  std::int64_t answer;
  bool nonZeroIssues;  // every routine but the GMWIPB working copy
  bool positiveIssues;
};
inline const GateAnswer kGateAnswers[] = {
    {0, false, false}, {1, true, true}, {2, true, true}, {-1, true, false}};
// The answers 0, 1 and 2 alone.
inline const std::span<const GateAnswer> kGateAnswersZeroOneTwo(kGateAnswers, 3);

// Runs `run(gate, suppression)` for each gate answer and each value of the suppression switch
// (HOST_ICON cell 30), each time on a fresh host of the given placement whose gate gives that
// answer to every call. `run` sets up the problem, checks it and returns the cells to compare:
// every run must leave the same cells as the first, whatever the gate says.
template <class Run>
void expectCellsIndependentOfTheGate(const Placement& placement, std::span<const GateAnswer> gates,
                                     std::initializer_list<std::int64_t> suppressions, Run run) {
  std::vector<std::vector<std::int64_t>> results;
  for (const GateAnswer& gate : gates) {
    for (std::int64_t suppression : suppressions) {
      SCOPED_TRACE(testing::Message() << "gate " << gate.answer << ", cell 30 " << suppression);
      vorax::refhost::reset(placement.mode, placement.align);
      vorax::refhost::setGateAnswers({}, gate.answer);
      vorax::refhost::setControl(30, suppression);
      results.push_back(run(gate, suppression));
    }
  }
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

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
