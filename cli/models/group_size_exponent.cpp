// Group sizes with a volume exponent (VORAX_GM13G with 0.75, VORAX_GM13L with 2/3).
#include "models/arrays.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

using L = Layout;
using R = Role;
using F = Fill;
using S = Show;

std::vector<ArraySpec> gm13g() {
  return {
      single(VORAX_GM13G_GROUP_VOLUME_SLOT, "R", L::Group, R::Read, F::Marker, {"groups", "R"},
             true, S::Never),
      single(VORAX_GM13G_GROUP_SURFACE_SLOT, "Q", L::Group, R::Read, F::Marker, {"groups", "Q"},
             true, S::Never),
      single(VORAX_GM13G_VOLUME_SLOT, "r", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(VORAX_GM13G_VOLUME_POWER_SLOT, "r^0.75", L::Component, R::Result, F::Zero, {}, false,
             S::Always),
      single(VORAX_GM13G_SURFACE_SLOT, "q", L::Component, R::Result, F::Zero, {}, false, S::Always),
      single(VORAX_GM13G_TOTAL_COUNT_SLOT, "total group count", L::Component, R::Result, F::Zero,
             {}, false, S::Always),
      single(VORAX_GM13G_LN_VOLUME_SLOT, "ln r", L::Component, R::Result, F::Zero, {}, false,
             S::Always),
      single(VORAX_GM13G_EXPONENT_LN_VOLUME_SLOT, "0.75 ln r", L::Component, R::Result, F::Zero, {},
             false, S::Always),
      single(VORAX_GM13G_LN_SURFACE_SLOT, "ln q", L::Component, R::Result, F::Zero, {}, false,
             S::Always),
      single(VORAX_GM13G_FRACTIONS_SLOT, "group fraction", L::ComponentGroup, R::Result, F::Zero,
             {}, false, S::Always),
      single(VORAX_GM13G_COUNTS_SLOT, "group count", L::ComponentGroup, R::Updated, F::Zero,
             {"components", "groups"}, true, S::WhenChanged)};
}

std::vector<ArraySpec> gm13l() {
  return {single(VORAX_GM13L_GROUP_VOLUME_SLOT, "R", L::Group, R::Read, F::Marker, {"groups", "R"},
                 true, S::Never),
          single(VORAX_GM13L_VOLUME_POWER_SLOT, "r^(2/3)", L::Component, R::Result, F::Zero, {},
                 false, S::Always),
          single(VORAX_GM13L_TOTAL_COUNT_SLOT, "total group count", L::Component, R::Result,
                 F::Zero, {}, false, S::Always),
          single(VORAX_GM13L_LN_VOLUME_POWER_SLOT, "ln r^(2/3)", L::Component, R::Result, F::Zero,
                 {}, false, S::Always),
          single(VORAX_GM13L_FRACTIONS_SLOT, "group fraction", L::ComponentGroup, R::Result,
                 F::Zero, {}, false, S::Always),
          single(VORAX_GM13L_COUNTS_SLOT, "group count", L::ComponentGroup, R::Updated, F::Zero,
                 {"components", "groups"}, true, S::WhenChanged)};
}

}  // namespace

RoutineSpec groupSizeExponent(bool twoThirds) {
  return {.name = twoThirds ? "VORAX_GM13L" : "VORAX_GM13G",
          .code = twoThirds ? "GM13L" : "GM13G",
          .title = twoThirds ? "group sizes with volume exponent 2/3"
                             : "group sizes with volume exponent 0.75",
          .section = "unifac",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = twoThirds ? gm13l() : gm13g()};
}

}  // namespace vorax::cli::models
