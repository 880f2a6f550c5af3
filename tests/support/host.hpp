// Test support: a fresh reference host for every test, and small helpers to lay out pair and
// component arrays the way the routines address them.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/layout.hpp"
#include "vorax/refhost.hpp"

namespace vt {

using vorax::refhost::Block;
using vorax::refhost::Index;

// A record as the host prints it: the text, blank-filled to 80 characters.
inline std::string record(std::string_view text) {
  std::string r(text);
  r.resize(80, ' ');
  return r;
}

// Six blanks, then the text: how every record and trace line begins.
inline std::string lead(std::string_view text) { return "      " + std::string(text); }

// A value that no routine writes, compared bit for bit to show a cell was left alone.
inline constexpr std::int64_t kCanary = 0x7ff4c0ffee15beefLL;  // a signalling-NaN bit pattern

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// A pair-parameter array of V values per ordered pair, one n x n block per data set, placed at
// a HOST_PLOC slot.
struct PairBlock {
  Block block;
  Index V, n;
  PairBlock(Index slot, Index valuesPerPair, Index components, Index datasets)
      : block(vorax::refhost::place(
            slot, static_cast<std::size_t>(valuesPerPair * components * components * datasets))),
        V(valuesPerPair),
        n(components) {}
  Index element(Index v, Index i, Index j, Index s) const { return pairElement(V, n, v, i, j, s); }
  double operator()(Index v, Index i, Index j, Index s) const {
    return block.real(element(v, i, j, s));
  }
  void set(Index v, Index i, Index j, Index s, double x) const {
    block.setReal(element(v, i, j, s), x);
  }
  std::int64_t raw(Index v, Index i, Index j, Index s) const {
    return block.integer(element(v, i, j, s));
  }
};

// One value per component and data set: element (s - 1) n + i.
struct ComponentBlock {
  Block block;
  Index n;
  ComponentBlock(Index slot, Index components, Index datasets)
      : block(vorax::refhost::place(slot, static_cast<std::size_t>(components * datasets))),
        n(components) {}
  Index element(Index i, Index s) const { return componentElement(1, n, 1, i, s); }
  double operator()(Index i, Index s) const { return block.real(element(i, s)); }
  void set(Index i, Index s, double x) const { block.setReal(element(i, s), x); }
  std::int64_t raw(Index i, Index s) const { return block.integer(element(i, s)); }
};

// Components named C1, C2, ... with blank formulas, unless given.
inline void components(Index n) {
  std::vector<vorax::refhost::Component> cs;
  for (Index i = 1; i <= n; ++i) cs.push_back({"C" + std::to_string(i), ""});
  vorax::refhost::setComponents(cs);
}

// Every test starts from a host with zeroed areas and a gate that says 1.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { vorax::refhost::reset(); }
  void TearDown() override { vorax::refhost::reset(); }
};

// The same, once in plain mode and once with every array between guard pages, against the end
// and against the start of its mapping.
struct Placement {
  vorax::refhost::Mode mode;
  vorax::refhost::Align align;
};
inline std::string placementName(const ::testing::TestParamInfo<Placement>& info) {
  if (info.param.mode == vorax::refhost::Mode::Plain) return "Plain";
  return info.param.align == vorax::refhost::Align::End ? "GuardedEnd" : "GuardedStart";
}
inline const auto kPlacements =
    ::testing::Values(Placement{vorax::refhost::Mode::Plain, vorax::refhost::Align::End},
                      Placement{vorax::refhost::Mode::Guarded, vorax::refhost::Align::End},
                      Placement{vorax::refhost::Mode::Guarded, vorax::refhost::Align::Start});

class PlacedHostTest : public ::testing::TestWithParam<Placement> {
 protected:
  void SetUp() override { vorax::refhost::reset(GetParam().mode, GetParam().align); }
  void TearDown() override { vorax::refhost::reset(); }
};

// The records of every print, in order.
inline std::vector<std::vector<std::string>> printedMessages() {
  std::vector<std::vector<std::string>> out;
  for (const auto& p : vorax::refhost::prints()) out.push_back(p.issued);
  return out;
}

}  // namespace vt
