// Group sizes with alkyl-chain correction (VORAX_GM11PS, VORAX_GM11VT): one algorithm, two sets
// of slots.
#include "models/arrays.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

struct ChainSlots {
  Index Q, q, R, r, T, X, N, K, l, atomicNumbers, atomCounts;
};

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
  const ChainSlots ps{.Q = VORAX_GM11PS_GROUP_SURFACE_SLOT,
                      .q = VORAX_GM11PS_SURFACE_SLOT,
                      .R = VORAX_GM11PS_GROUP_VOLUME_SLOT,
                      .r = VORAX_GM11PS_VOLUME_SLOT,
                      .T = VORAX_GM11PS_TOTAL_COUNT_SLOT,
                      .X = VORAX_GM11PS_FRACTIONS_SLOT,
                      .N = VORAX_GM11PS_COUNTS_SLOT,
                      .K = VORAX_GM11PS_CONSTANT_SLOT,
                      .l = VORAX_GM11PS_L_SLOT,
                      .atomicNumbers = VORAX_GM11PS_ATOMIC_NUMBERS_SLOT,
                      .atomCounts = VORAX_GM11PS_ATOM_COUNTS_SLOT};
  const ChainSlots vts{.Q = VORAX_GM11VT_GROUP_SURFACE_SLOT,
                       .q = VORAX_GM11VT_SURFACE_SLOT,
                       .R = VORAX_GM11VT_GROUP_VOLUME_SLOT,
                       .r = VORAX_GM11VT_VOLUME_SLOT,
                       .T = VORAX_GM11VT_TOTAL_COUNT_SLOT,
                       .X = VORAX_GM11VT_FRACTIONS_SLOT,
                       .N = VORAX_GM11VT_COUNTS_SLOT,
                       .K = VORAX_GM11VT_CONSTANT_SLOT,
                       .l = VORAX_GM11VT_L_SLOT,
                       .atomicNumbers = VORAX_GM11VT_ATOMIC_NUMBERS_SLOT,
                       .atomCounts = VORAX_GM11VT_ATOM_COUNTS_SLOT};
  return {.name = vt ? "VORAX_GM11VT" : "VORAX_GM11PS",
          .code = vt ? "GM11VT" : "GM11PS",
          .title = "group sizes with alkyl-chain correction",
          .section = "unifac",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = chainArrays(vt ? vts : ps)};
}

}  // namespace vorax::cli::models
