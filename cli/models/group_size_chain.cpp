// Group sizes with alkyl-chain correction (VORAX_GM11PS, VORAX_GM11VT): one algorithm, two sets
// of slots.
#include "models/arrays.hpp"
#include "models/table.hpp"
#include "other_models/chain_slots.hpp"

namespace vorax::cli::models {
namespace {

using other_models::ChainSlots;

std::vector<ArraySpec> chainArrays(const ChainSlots& s) {
  using L = Layout;
  using R = Role;
  using F = Fill;
  using S = Show;
  return {
      single(s.R, "R", L::Group, R::Read, F::Marker, {"groups", "R"}, true, S::Never),
      single(s.Q, "Q", L::Group, R::Read, F::Marker, {"groups", "Q"}, true, S::Never),
      single(s.r, "r", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.q, "q", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.T, "total group count", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.l, "l", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.K, "combinatorial constant", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(s.X, "group fraction", L::ComponentGroup, R::Result, F::Zero, {}, false, S::Always),
      single(s.N, "group count", L::ComponentGroup, R::Updated, F::Zero, {"components", "groups"},
             true, S::WhenChanged),
      single(s.atomicNumbers, "atomic number", L::ElementList, R::Read, F::Zero,
             {"components", "elements", 0}, false, S::Never),
      single(s.atomCounts, "number of atoms", L::ElementList, R::Read, F::Zero,
             {"components", "elements", 1}, false, S::Never),
  };
}

}  // namespace

RoutineSpec groupSizeChain(bool vt) {
  return {.name = vt ? "VORAX_GM11VT" : "VORAX_GM11PS",
          .code = vt ? "GM11VT" : "GM11PS",
          .title = "group sizes with alkyl-chain correction",
          .section = "unifac",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = chainArrays(vt ? other_models::kChainSlotsVT : other_models::kChainSlotsPS)};
}

}  // namespace vorax::cli::models
