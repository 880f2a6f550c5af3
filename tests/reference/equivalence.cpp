#include "reference/equivalence.hpp"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "reference/reference.hpp"
#include "vorax.h"
#include "vorax/refhost.hpp"

namespace vt::equivalence {
namespace {

using vorax::refhost::Block;
using vorax::refhost::Index;

// ---- Choices from a seed -------------------------------------------------------------------

// splitmix64: every choice of a case is the next value of this sequence.
class Choices {
 public:
  explicit Choices(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  Index below(Index n) { return static_cast<Index>(next() % static_cast<std::uint64_t>(n)); }
  bool percent(int p) { return below(100) < p; }

 private:
  std::uint64_t state_;
};

constexpr double kMarker = 1.0e35;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The values the routines treat specially, and some ordinary ones.
constexpr double kPool[] = {
    0.0,  -0.0,  0.3,     0.3 + 1e-7, 0.3 - 1e-7, 1.5,    -2.5,   2.5,    1.0,    4.0,  12.0,
    15.5, -14.0, 250.0,   600.0,      590.0,      5.0,    10.0,   -20.0,  273.15, kNaN, -kNaN,
    kInf, -kInf, kMarker, -kMarker,   0.2195,     0.4469, 0.6744, 0.9011, 6.0,    1.0,  7.0,
    17.0, 3.0,   200.0,   299.9,      300.0,      1e-300, 2.0,    0.5,    -1.0};

double poolValue(Choices& c) {
  if (c.percent(25)) return -3 + 6 * static_cast<double>(c.next() >> 11) * 0x1.0p-53;
  return kPool[c.below(sizeof kPool / sizeof kPool[0])];
}

// ---- The routines ----------------------------------------------------------------------------

struct RoutineCase {
  Routine routine;
  const char* name;
  std::vector<vorax_array> arrays;  // every array it reads or writes, but the tau array
  void (*library)(const std::int64_t*);
  void (*reference)(Index);
  bool groups = false;    // works on functional groups
  bool formulas = false;  // reads component formulas
  // Forms results by arithmetic (sums, products) rather than by copying cells. Where both
  // operands of an addition or product are NaN, IEEE 754 leaves open which NaN the result
  // carries, and the machine's choice follows the operand order the compiler gave the
  // instruction, which differs between two compilations of the same expression. For these
  // routines a NaN cell is compared as NaN, its sign and payload aside; copied cells (every
  // routine that reconciles, completes or fills by copying) are compared bit for bit.
  bool arithmeticNaNs = false;
};

void libraryTau(const std::int64_t*) {}

const std::vector<RoutineCase>& cases() {
  static const std::vector<RoutineCase> all = {
      {Routine::GM03I,
       "GM03I",
       {VORAX_ARRAY(GM03I_PARAMETERS), VORAX_ARRAY(GM03I_ORDERS), VORAX_ARRAY(GM03I_FLAGS)},
       VORAX_GM03I,
       vorax::reference::wilsonSetup},
      {Routine::GM07,
       "GM07",
       {VORAX_ARRAY(GM07_VOLUME), VORAX_ARRAY(GM07_SURFACE), VORAX_ARRAY(GM07_INTERACTION_SURFACE),
        VORAX_ARRAY(GM07_L), VORAX_ARRAY(GM07_CONSTANT), VORAX_ARRAY(GM07_PARAMETERS),
        VORAX_ARRAY(GM07_ORDERS), VORAX_ARRAY(GM07_FLAGS)},
       VORAX_GM07,
       vorax::reference::uniquacSetup,
       false,
       false,
       true},
      {Routine::GM041,
       "GM041",
       {VORAX_ARRAY(GM041_PARAMETERS)},
       VORAX_GM041,
       vorax::reference::vanLaarSetup},
      {Routine::GM15,
       "GM15",
       {VORAX_ARRAY(GM15_PARAMETERS)},
       VORAX_GM15,
       vorax::reference::nrtlSetup},
      {Routine::GM23I,
       "GM23I",
       {VORAX_ARRAY(GM23I_SOURCE), VORAX_ARRAY(GM23I_FLAGS), VORAX_ARRAY(GM23I_WORKING)},
       VORAX_GM23I,
       vorax::reference::gmwipbWorkingCopy},
      {Routine::GM02,
       "GM02",
       {VORAX_ARRAY(GM02_FIRST_FACTOR), VORAX_ARRAY(GM02_SECOND_FACTOR),
        VORAX_ARRAY(GM02_ALTERNATIVE_FACTOR), VORAX_ARRAY(GM02_FILL_MULTIPLIER),
        VORAX_ARRAY(GM02_FILL_DIVISOR), VORAX_ARRAY(GM02_GMSHXL), VORAX_ARRAY(GM02_RECORD),
        VORAX_ARRAY(GM02_MATRIX)},
       VORAX_GM02,
       vorax::reference::pairProductSetup,
       false,
       true,
       true},
      {Routine::AGTAUIJ,
       "AGTAUIJ",
       {VORAX_ARRAY(AGTAUIJ_SELECTOR)},
       libraryTau,
       nullptr,
       false,
       true},
      {Routine::GM20I,
       "GM20I",
       {VORAX_ARRAY(GM20I_PARAMETERS)},
       VORAX_GM20I,
       vorax::reference::pairVectorCompletion},
      {Routine::GM11PS,
       "GM11PS",
       {VORAX_ARRAY(GM11PS_GROUP_SURFACE), VORAX_ARRAY(GM11PS_SURFACE),
        VORAX_ARRAY(GM11PS_GROUP_VOLUME), VORAX_ARRAY(GM11PS_VOLUME),
        VORAX_ARRAY(GM11PS_TOTAL_COUNT), VORAX_ARRAY(GM11PS_FRACTIONS), VORAX_ARRAY(GM11PS_COUNTS),
        VORAX_ARRAY(GM11PS_CONSTANT), VORAX_ARRAY(GM11PS_L), VORAX_ARRAY(GM11PS_ATOMIC_NUMBERS),
        VORAX_ARRAY(GM11PS_ATOM_COUNTS)},
       VORAX_GM11PS,
       vorax::reference::groupSizeChainSetupPS,
       true,
       false,
       true},
      {Routine::GM11VT,
       "GM11VT",
       {VORAX_ARRAY(GM11VT_GROUP_SURFACE), VORAX_ARRAY(GM11VT_SURFACE),
        VORAX_ARRAY(GM11VT_GROUP_VOLUME), VORAX_ARRAY(GM11VT_VOLUME),
        VORAX_ARRAY(GM11VT_TOTAL_COUNT), VORAX_ARRAY(GM11VT_FRACTIONS), VORAX_ARRAY(GM11VT_COUNTS),
        VORAX_ARRAY(GM11VT_CONSTANT), VORAX_ARRAY(GM11VT_L), VORAX_ARRAY(GM11VT_ATOMIC_NUMBERS),
        VORAX_ARRAY(GM11VT_ATOM_COUNTS)},
       VORAX_GM11VT,
       vorax::reference::groupSizeChainSetupVT,
       true,
       false,
       true},
      {Routine::GM13G,
       "GM13G",
       {VORAX_ARRAY(GM13G_GROUP_VOLUME), VORAX_ARRAY(GM13G_GROUP_SURFACE),
        VORAX_ARRAY(GM13G_VOLUME), VORAX_ARRAY(GM13G_VOLUME_POWER), VORAX_ARRAY(GM13G_SURFACE),
        VORAX_ARRAY(GM13G_FRACTIONS), VORAX_ARRAY(GM13G_TOTAL_COUNT), VORAX_ARRAY(GM13G_COUNTS),
        VORAX_ARRAY(GM13G_LN_VOLUME), VORAX_ARRAY(GM13G_EXPONENT_LN_VOLUME),
        VORAX_ARRAY(GM13G_LN_SURFACE)},
       VORAX_GM13G,
       vorax::reference::groupSizeExponentSetupG,
       true,
       false,
       true},
      {Routine::GM13L,
       "GM13L",
       {VORAX_ARRAY(GM13L_GROUP_VOLUME), VORAX_ARRAY(GM13L_VOLUME_POWER),
        VORAX_ARRAY(GM13L_FRACTIONS), VORAX_ARRAY(GM13L_TOTAL_COUNT), VORAX_ARRAY(GM13L_COUNTS),
        VORAX_ARRAY(GM13L_LN_VOLUME_POWER)},
       VORAX_GM13L,
       vorax::reference::groupSizeExponentSetupL,
       true,
       false,
       true},
  };
  return all;
}

const RoutineCase& caseOf(Routine r) {
  for (const RoutineCase& c : cases()) {
    if (c.routine == r) return c;
  }
  return cases().front();
}

// ---- Laying out a case -----------------------------------------------------------------------

constexpr const char* kFormulas[] = {"H2O",     "CO2",   "CH4", "N2", "C4H10-1",
                                     "C2H6S-1", "C6H14", "H2S", "",   "C2H5OH"};

struct Problem {
  Index n = 0;
  Index nset = 1;
  std::vector<Block> blocks;  // every array the routine works on, the tau array last
  Block tau;
};

void fill(const Block& b, Choices& c) {
  for (std::size_t k = 1; k <= b.size(); ++k) b.setReal(static_cast<Index>(k), poolValue(c));
}

// Makes many pairs' two sides equal, and some both 0, so that every path of a reconciliation is
// taken, including long stretches without a conflict.
void pairUp(const Block& b, Index V, Index n, Index nset, Choices& c, int equalPerMille) {
  for (Index s = 1; s <= nset; ++s) {
    for (Index i = 1; i <= n; ++i) {
      for (Index j = i + 1; j <= n; ++j) {
        for (Index v = 1; v <= V; ++v) {
          if (c.below(1000) >= equalPerMille) continue;
          const Index first = vorax::refhost::pairElement(V, n, v, i, j, s);
          const Index second = vorax::refhost::pairElement(V, n, v, j, i, s);
          b.setInteger(second, b.integer(first));
        }
      }
    }
  }
}

// Wilson pair vectors as a host has them: ordinary coefficients (of every order) and ranges, so
// that ln A lies well within +-10 at both check temperatures, but for a few pairs drawn to warn
// (per thousand pairs: 0, 1, 10 or 50, so that some cases have stretches of many rows without a
// warning and some a warning in most rows), a few whose ln A lies within some units in the last
// place of 10 or -10 at one check temperature (decided only by the sum as written), check
// temperatures at and around the fall-backs and at 1 K (ln T = 0), and a few values from the
// pool (NaN, -0, infinities, the marker).
void wilsonPairs(const Block& b, Index n, Index nset, Choices& c) {
  const int warnPerMille[] = {0, 1, 10, 50};
  const int warns = warnPerMille[c.below(4)];
  const int nearPercent = static_cast<int>(c.below(3)) * 4;
  const int specialPerMille = static_cast<int>(c.below(3)) * 5;
  const double lowSpecials[] = {0.0, 10.0, 10.5, 11.0, 5.0, -3.0, 1e-300, kNaN, kInf, 283.15};
  const double highSpecials[] = {590.0, 589.0, 600.0, -10.0, -20.0, kNaN, kInf, 1e300, -9.0};
  auto unit = [&c] { return static_cast<double>(c.next() >> 11) * 0x1.0p-53; };
  for (Index s = 1; s <= nset; ++s) {
    for (Index j = 1; j <= n; ++j) {
      for (Index i = 1; i <= n; ++i) {
        const Index order = c.percent(10) ? 0 : 1 + c.below(5);
        double v[8] = {0,
                       order >= 1 ? -2 + 4 * unit() : 0,
                       order >= 2 ? -500 + 1000 * unit() : 0,
                       order >= 3 ? -0.5 + unit() : 0,
                       order >= 4 ? -1e-3 + 2e-3 * unit() : 0,
                       c.percent(10) ? lowSpecials[c.below(10)] : 250 + 70 * unit(),
                       c.percent(10) ? highSpecials[c.below(9)] : 330 + 100 * unit(),
                       order >= 5 ? -1e3 + 2e3 * unit() : 0};
        if (c.below(1000) < warns) v[1] = (c.percent(50) ? 15 : -15) + unit();
        if (c.percent(nearPercent)) {
          // a chosen so that ln A at one check temperature comes within a few units in the last
          // place of the limit (or on it).
          const bool upper = c.percent(50);
          double T = upper ? v[6] + 10 : v[5] - 10;
          if (upper ? T >= 600 : T <= 0) T = upper ? 373.15 : 273.15;
          const double rest = ((v[3] * std::log(T) + v[2] / T) + v[4] * T) + v[7] / (T * T);
          double a = (c.percent(50) ? 10.0 : -10.0) - rest;
          for (Index k = c.below(9) - 4; k != 0; k += k < 0 ? 1 : -1) {
            a = std::nextafter(a, k < 0 ? -kInf : kInf);
          }
          v[1] = a;
        }
        for (Index k = 1; k <= 7; ++k) {
          if (c.below(1000) < specialPerMille) v[k] = poolValue(c);
        }
        if (c.below(1000) < specialPerMille) {
          v[3] = c.percent(50) ? kInf : -kInf;  // with T = 1 K, c ln T is a NaN
          v[5] = 11;
        }
        for (Index k = 1; k <= 7; ++k) {
          b.setReal(vorax::refhost::pairElement(7, n, k, i, j, s), v[k]);
        }
      }
    }
  }
}

// Lays two of the routine's arrays over one another, as a host may: both in one run of cells,
// the second starting anywhere from the first's first cell to just past its last. Half the time
// it starts a whole number of the first's entries from one or two columns of pairs in, give or
// take a few rows: a store then lands on a cell a few rows away in the same or the next column,
// which the definition's order and a walk column by column reach in different orders. Each array
// keeps the values it was given where it does not overlap the other; the shared cells hold the
// second's.
void overlapTwo(Problem& p, const RoutineCase& rc, const vorax::refhost::Extent& extent,
                Choices& c) {
  const auto count = static_cast<Index>(rc.arrays.size());
  const auto first = static_cast<std::size_t>(c.below(count));
  auto second = static_cast<std::size_t>(c.below(count - 1));
  if (second >= first) ++second;
  const std::size_t firstCells = vorax::refhost::cellsOf(rc.arrays[first], extent);
  const std::size_t secondCells = vorax::refhost::cellsOf(rc.arrays[second], extent);
  const Index near = rc.arrays[first].cells * (extent.n * (1 + c.below(2)) + c.below(17) - 8);
  const auto offset =
      static_cast<std::size_t>(c.percent(50) && near >= 0 && near <= static_cast<Index>(firstCells)
                                   ? near
                                   : c.below(static_cast<Index>(firstCells) + 1));
  const Block run = vorax::refhost::allocate(
      offset + secondCells > firstCells ? offset + secondCells : firstCells);
  const Block a(run.data(), firstCells);
  const Block b(run.data() + offset, secondCells);
  for (std::size_t k = 1; k <= firstCells; ++k) {
    a.setInteger(static_cast<Index>(k), p.blocks[first].integer(static_cast<Index>(k)));
  }
  for (std::size_t k = 1; k <= secondCells; ++k) {
    b.setInteger(static_cast<Index>(k), p.blocks[second].integer(static_cast<Index>(k)));
  }
  HOST_PLOC[rc.arrays[first].slot - 1] = a.slotValue();
  HOST_PLOC[rc.arrays[second].slot - 1] = b.slotValue();
  p.blocks[first] = a;
  p.blocks[second] = b;
  // Half the time the pair arrays hold a small value of its own for every pair and value, the
  // same on both sides: nothing to warn of until a store lands on a cell still to be read, and
  // every such store changes what is read there.
  if (!c.percent(50)) return;
  for (const std::size_t k : {first, second}) {
    if (rc.arrays[k].shape != VORAX_SHAPE_ORDERED_PAIR) continue;
    const Index V = rc.arrays[k].cells;
    for (Index s = 1; s <= extent.nset; ++s) {
      for (Index i = 1; i <= extent.n; ++i) {
        for (Index j = i; j <= extent.n; ++j) {
          for (Index v = 1; v <= V; ++v) {
            const double x = (static_cast<double>(v) + static_cast<double>(i) / 128 +
                              static_cast<double>(j) / 16384) /
                             64;
            p.blocks[k].setReal(vorax::refhost::pairElement(V, extent.n, v, i, j, s), x);
            p.blocks[k].setReal(vorax::refhost::pairElement(V, extent.n, v, j, i, s), x);
          }
        }
      }
    }
  }
}

// A change a host's service may make at one of its calls.
void changeSomething(Problem& p, Choices& c) {
  const Index what = c.below(20);
  if (what == 0) {
    vorax::refhost::setControl(VORAX_ICON_SUPPRESSION_CELL,
                               c.percent(50) ? VORAX_ICON_SUPPRESSED : 0);
  } else if (what == 1) {
    vorax::refhost::setTolerance(c.percent(50) ? 0.0 : 1e-6);
  } else if (what == 2) {
    vorax::refhost::setControl(VORAX_ICON_LEVEL_CELL, c.below(10));
  } else if (what == 3) {
    if (HOST_NCOMP[0] > 0) HOST_NCOMP[0] -= 1;
  } else if (!p.blocks.empty()) {
    const Block& b =
        p.blocks[static_cast<std::size_t>(c.below(static_cast<Index>(p.blocks.size())))];
    if (b.size() > 0) {
      b.setReal(c.below(static_cast<Index>(b.size())) + 1, poolValue(c));
    }
  }
}

std::unique_ptr<Problem> layOut(const RoutineCase& rc, std::uint64_t seed, Size size) {
  Choices c(seed);
  auto p = std::make_unique<Problem>();
  vorax::refhost::reset();
  const Index nsetChoices[] = {-1, 0, 1, 1, 2, 2, 3};
  p->nset = nsetChoices[c.below(7)];
  p->n = size == Size::Small   ? c.below(9)
         : size == Size::Large ? 20 + c.below(30)
                               : 20 + c.below(60);
  const Index extentSets = p->nset < 1 ? 1 : p->nset;
  const Index groups = rc.groups ? c.below(6) : 0;

  std::vector<vorax::refhost::Component> components;
  for (Index i = 1; i <= p->n; ++i) {
    const char* formula = rc.formulas ? kFormulas[c.below(10)] : "";
    components.push_back({"C" + std::to_string(i) + (c.percent(20) ? " " : ""), formula});
  }
  vorax::refhost::setComponents(components);
  vorax::refhost::setGroupCount(groups);
  vorax::refhost::setMarker(c.percent(90) ? kMarker : 1.0);
  const double tolerances[] = {1e-6, 0.0, kNaN, 0.05};
  vorax::refhost::setTolerance(tolerances[c.below(4)]);
  vorax::refhost::setControl(VORAX_ICON_SUPPRESSION_CELL,
                             c.percent(20) ? VORAX_ICON_SUPPRESSED : 0);
  vorax::refhost::setControl(VORAX_ICON_LEVEL_CELL, c.percent(60) ? 8 : c.below(9));
  vorax::refhost::setControl(VORAX_ICON_SETTING_CELL, c.below(4));
  vorax::refhost::setMessageControl(VORAX_MSGCTL_GATE_CELL, c.below(5));
  vorax::refhost::setTraceUnit(static_cast<std::int32_t>(c.below(3) + 5));

  const vorax::refhost::Extent extent{.n = p->n, .nset = extentSets, .groups = groups};
  const int quietPerMille[] = {990, 997, 1000};
  const int equalPerMille = size == Size::Small   ? 500
                            : size == Size::Large ? 900
                                                  : quietPerMille[c.below(3)];
  for (const vorax_array& a : rc.arrays) {
    const Block b = vorax::refhost::place(a, extent);
    fill(b, c);
    if (a.shape == VORAX_SHAPE_ORDERED_PAIR) pairUp(b, a.cells, p->n, extentSets, c, equalPerMille);
    p->blocks.push_back(b);
  }
  // Quiet Wilson parameters are ordinary values, as a host has them: the pool's would make ln A
  // large in most pairs.
  if (size == Size::Quiet && rc.routine == Routine::GM03I) {
    wilsonPairs(p->blocks[0], p->n, extentSets, c);
  }
  if (size == Size::Quiet && rc.arrays.size() >= 2 && c.percent(50)) overlapTwo(*p, rc, extent, c);
  if (rc.routine == Routine::AGTAUIJ) {
    const vorax_array tau{
        .slot = 0, .cells = VORAX_AGTAUIJ_TAU_CELLS, .shape = VORAX_AGTAUIJ_TAU_SHAPE};
    p->tau = vorax::refhost::allocate(vorax::refhost::cellsOf(tau, {.n = p->n, .nset = 1}));
    fill(p->tau, c);
    // Many water pairs with zero first values, so that defaults are stored.
    for (std::size_t k = 1; k <= p->tau.size(); ++k) {
      if (c.percent(40)) p->tau.setReal(static_cast<Index>(k), 0.0);
    }
    p->blocks.push_back(p->tau);
  }

  // The services: the gate answers from the seed and changes a host cell at some calls; the
  // printer and the trace unit may change cells too; the fetch service's switches and data-set
  // cell come from the seed.
  const std::uint64_t serviceSeed = c.next();
  const int changePercent = static_cast<int>(c.below(4)) * 10;
  auto serviceChoices = std::make_shared<Choices>(serviceSeed);
  Problem* const problem = p.get();
  vorax::refhost::setGate([=](const vorax::refhost::GateCall&) -> std::int64_t {
    if (serviceChoices->percent(changePercent)) changeSomething(*problem, *serviceChoices);
    const std::int64_t answers[] = {0, 1, 1, 2, -1};
    return answers[serviceChoices->below(5)];
  });
  vorax::refhost::setPrintSink([=](const vorax::refhost::PrintCall&) {
    if (serviceChoices->percent(changePercent)) changeSomething(*problem, *serviceChoices);
  });
  vorax::refhost::setUnitSink([=](const vorax::refhost::UnitLine&) {
    if (serviceChoices->percent(changePercent)) changeSomething(*problem, *serviceChoices);
  });
  std::vector<std::int64_t> switches;
  for (int k = 0; k < 4; ++k) switches.push_back(c.percent(50) ? 1 : 0);
  vorax::refhost::setParFetchSwitches(switches, 0);
  if (c.percent(10)) vorax::refhost::setParFetchDatasetOverride(c.below(5));
  return p;
}

// ---- What a run did, as text -------------------------------------------------------------------

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

std::string describe(const Problem& p, bool arithmeticNaNs) {
  std::string out;
  for (std::size_t b = 0; b < p.blocks.size(); ++b) {
    appendf(out, "array %zu:", b);
    for (std::size_t k = 1; k <= p.blocks[b].size(); ++k) {
      const Index cell = static_cast<Index>(k);
      if (arithmeticNaNs && std::isnan(p.blocks[b].real(cell))) {
        out += " nan";
        continue;
      }
      appendf(out, " %016" PRIx64, static_cast<std::uint64_t>(p.blocks[b].integer(cell)));
    }
    out += "\n";
  }
  appendf(out, "ncomp %" PRId64 " icon30 %" PRId64 " icon11 %" PRId64 " tolerance %016" PRIx64 "\n",
          HOST_NCOMP[0], HOST_ICON[29], HOST_ICON[10], std::bit_cast<std::uint64_t>(HOST_RCON[1]));
  for (const auto& call : vorax::refhost::serviceCalls()) {
    appendf(out, "%s #%zu\n", call.service.c_str(), call.index);
  }
  for (const auto& g : vorax::refhost::gateCalls()) {
    appendf(out,
            "gate [%s] %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
            " %" PRId64 " -> %" PRId64 "\n",
            g.name.c_str(), g.messageClass, g.messageNumber, g.level, g.setting, g.p6, g.p7, g.p8,
            g.answer);
  }
  for (const auto& print : vorax::refhost::prints()) {
    appendf(out, "print %" PRId64 "\n", print.records);
    for (const std::string& record : print.buffer) out += "  [" + record + "]\n";
  }
  for (const auto& use : vorax::refhost::optUseCalls()) {
    appendf(out, "optuse flag %" PRId64 "\n", use.flagOnEntry);
  }
  for (const auto& fetch : vorax::refhost::parFetchCalls()) {
    appendf(out,
            "parfetch %" PRId64 " [%s] %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
            "\n",
            fetch.datasetCell, fetch.name.c_str(), fetch.ctl1, fetch.ctl2, fetch.ctl3, fetch.one,
            fetch.ctl4);
  }
  for (const auto& line : vorax::refhost::unitLines()) {
    appendf(out, "unit %d [%s]\n", line.unit, line.text.c_str());
  }
  for (const std::string& record : vorax::refhost::messageBuffer())
    out += "buffer [" + record + "]\n";
  return out;
}

}  // namespace

const std::vector<Routine>& routines() {
  static const std::vector<Routine> all = [] {
    std::vector<Routine> r;
    for (const RoutineCase& c : cases()) r.push_back(c.routine);
    return r;
  }();
  return all;
}

std::string name(Routine r) { return caseOf(r).name; }

std::string outcome(Routine r, std::uint64_t seed, Run run, Size size) {
  const RoutineCase& rc = caseOf(r);
  const std::unique_ptr<Problem> p = layOut(rc, seed, size);
  if (r == Routine::AGTAUIJ) {
    double* const tau = reinterpret_cast<double*>(p->tau.data());
    const Index n = p->n;
    if (run == Run::Library) {
      VORAX_AGTAUIJ(&n, tau);
    } else {
      vorax::reference::waterPairDefaults(n, tau);
    }
  } else {
    const Index nset = p->nset;
    if (run == Run::Library) {
      rc.library(&nset);
    } else {
      rc.reference(nset);
    }
  }
  std::string text = describe(*p, rc.arithmeticNaNs);
  vorax::refhost::reset();
  return text;
}

}  // namespace vt::equivalence
