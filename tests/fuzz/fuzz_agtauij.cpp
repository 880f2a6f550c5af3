// Fuzz target: the water pair defaults and the tau trace (VORAX_AGTAUIJ). The tau array is
// checked against the defaults worked through on it as it was; every trace line against its
// layout: 93 characters, the pair's formulas, and six fields that read back as the values to
// within half a unit of the fourth decimal, with a decimal point, each the exactly rounded field
// an independent conversion gives.
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "harness.hpp"
#include "support/fixed_field.hpp"

namespace fz {
namespace {

const std::vector<std::string> kFormulas = {"H2O",  "H2O",  "O2",      "N2",      "CO",   "H2",
                                            "CH4",  "C2H6", "C3H8",    "C4H10-1", "CO2",  "H2S",
                                            "COS",  "CH4S", "C2H6S-1", "C4H10-2", "H3N",  "C2H6O",
                                            "CH4O", "H2O2", "C4H10",   "",        "C6H6", "H2O "};
const std::vector<std::string> kLightGases = {"O2",   "N2",   "CO",      "H2",      "CH4",
                                              "C2H6", "C3H8", "C4H10-1", "CO2",     "H2S",
                                              "COS",  "CH4S", "C2H6S-1", "C4H10-2", "H3N"};

// A formula's three cells as the host stores it.
std::array<std::int64_t, 3> formulaCells(const std::string& text) {
  return {rh::textCell(text, 0), rh::textCell(text, 1), rh::textCell(text, 2)};
}

// A fixed field of width 8 with 4 decimals, as the trace shows value x.
void checkField(const std::string& field, double x) {
  FZ_CHECK(field.size() == 8 && field.find(',') == std::string::npos, "trace field " + field);
  if (field == "********") {
    // Only a value whose rounded form needs more than eight characters overflows.
    FZ_CHECK(!(x > -99.99995 && x < 999.99995), "trace field overflows for " + field);
    return;
  }
  if (std::isnan(x)) {
    FZ_CHECK(field.find("NaN") != std::string::npos, "trace field of a NaN: " + field);
    return;
  }
  if (std::isinf(x)) {
    FZ_CHECK(field.find("Inf") != std::string::npos, "trace field of an infinity: " + field);
    return;
  }
  FZ_CHECK(field == vt::fixedFieldByToChars(8, 4, x),
           "trace field " + field + " is not the exactly rounded F8.4 field " +
               vt::fixedFieldByToChars(8, 4, x));
  FZ_CHECK(field.find('.') != std::string::npos, "trace field without a point: " + field);
  char* end = nullptr;
  const double read = std::strtod(field.c_str(), &end);
  FZ_CHECK(end != field.c_str() && std::fabs(read - x) <= 0.5000001e-4,
           "trace field " + field + " does not show its value");
  FZ_CHECK(!(std::signbit(x) && read == 0) || field.find('-') != std::string::npos,
           "trace field loses the sign: " + field);
}

void build(Bytes& in, Scene& scene) {
  const ComponentCount count = pickComponentCount(in, 8);
  const Index n = count.n;
  const double marker = pickMarker(in);
  rh::setMarker(marker);
  scene.components(in, n, kFormulas);
  // The routine takes n from its argument, never from HOST_NCOMP.
  if (in.oneIn(3)) rh::setComponentCount(in.pick<Index>({0, 1, 9, -1, 1000000}));
  const std::int32_t unit = in.pick<std::int32_t>({6, 0, -1, 77, INT32_MAX});
  rh::setTraceUnit(unit);
  const Reals reals(marker, {0, 0, 0, -0.0, 0.5, 12.02517498, 6.219523126, 0.2, 999.99995,
                             999.99994, -99.99995, -99.99994, 0.00005, -0.00005, 1e10});
  const std::size_t first = scene.areas.size();
  const std::size_t cells = static_cast<std::size_t>(8 * n * n);
  const rh::Block tau = scene.allocate("tau array", cells, [](Index k) { return (k - 1) % 8 < 6; });
  fill(tau, in, reals);
  const Reals selectors(marker, {200, 250, 299.99, 300, 199.99, 250, 250});
  fill(scene.place("selector values", 1508, static_cast<std::size_t>(n)), in, selectors);
  const rh::Block formulas = scene.areas[first - 2].block;
  const double* tauFirst = reinterpret_cast<const double*>(tau.data());

  scene.traces = true;
  scene.idempotent = true;
  const Index shown = count.shown;
  scene.run = [shown, tauFirst] { VORAX_AGTAUIJ(&shown, const_cast<double*>(tauFirst)); };
  scene.check = [=](const auto& before, const auto& after) {
    std::vector<std::int64_t> want = before[first];
    const auto& selector = before[first + 1];
    const auto t = [&](Index m, Index i, Index j) { return vt::pairElement(8, n, m, i, j, 1); };
    const auto value = [&](Index m, Index i, Index j) { return real(want, t(m, i, j)); };
    const auto set = [&](Index m, Index i, Index j, double x) {
      want[static_cast<std::size_t>(t(m, i, j) - 1)] = static_cast<std::int64_t>(bitsOf(x));
    };
    const auto cellsOf = [&](Index i) {
      return std::array<std::int64_t, 3>{formulas.integer(vt::componentElement(3, n, 1, i, 1)),
                                         formulas.integer(vt::componentElement(3, n, 2, i, 1)),
                                         formulas.integer(vt::componentElement(3, n, 3, i, 1))};
    };
    Index w = 0;
    for (Index i = 1; i <= n && w == 0; ++i) {
      if (cellsOf(i) == formulaCells("H2O")) w = i;
    }
    for (Index k = 1; w != 0 && k <= n; ++k) {
      bool gas = false;
      for (const std::string& g : kLightGases) gas = gas || cellsOf(k) == formulaCells(g);
      const double v = real(selector, k);
      if (gas || !(v >= 200 && v < 300)) continue;
      if (!(value(1, w, k) == 0 && value(1, k, w) == 0 && value(2, w, k) == 0 &&
            value(2, k, w) == 0)) {
        continue;
      }
      set(1, w, k, 12.02517498);
      set(1, k, w, 6.219523126);
      set(3, w, k, 0.2);
      set(3, k, w, 0.2);
      for (Index m : {2, 4, 5, 6}) {
        set(m, w, k, 0.0);
        set(m, k, w, 0.0);
      }
    }
    for (std::size_t k = 0; k < want.size(); ++k) {
      expectCell(after[first], static_cast<Index>(k) + 1, want[k], "tau after the defaults");
    }

    // The trace: pairs (i, j) and (j, i) for i < j, when the level is above 7.
    const auto& lines = rh::unitLines();
    const std::size_t expected =
        HOST_ICON[10] > 7 && n >= 2 ? static_cast<std::size_t>(n * (n - 1)) : 0;
    FZ_CHECK(lines.size() == expected, "number of trace lines");
    const auto text = [&](Index i) {
      std::string s;
      for (Index c = 1; c <= 3; ++c) {
        const std::int64_t v = formulas.integer(vt::componentElement(3, n, c, i, 1));
        s.append(reinterpret_cast<const char*>(&v), 4);
      }
      return s;
    };
    std::size_t line = 0;
    for (Index i = 1; i < n && expected > 0; ++i) {
      for (Index j = i + 1; j <= n; ++j) {
        for (const auto& [x, y] : {std::pair{i, j}, std::pair{j, i}}) {
          const rh::UnitLine& l = lines[line++];
          FZ_CHECK(l.unit == unit, "trace line to another unit");
          FZ_CHECK(l.text.size() == 93, "trace line of " + std::to_string(l.text.size()));
          FZ_CHECK(l.text.substr(0, 45) == "      TAUIJ FOR (" + text(x) + "," + text(y) + "): ",
                   "trace line label: " + l.text);
          for (Index m = 1; m <= 6; ++m) {
            checkField(l.text.substr(static_cast<std::size_t>(45 + 8 * (m - 1)), 8),
                       real(want, t(m, x, y)));
          }
        }
      }
    }
  };
}

}  // namespace
}  // namespace fz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz::fuzzOne(data, size, fz::build);
  return 0;
}
