// The rules vorax states itself, held against the library: the notes it writes before a run and
// the explanations it writes after one, for random problems whose values come from palettes of
// edge values, run through the reference host on the real routines.
//
// - Wilson: the check temperatures the notes and explanations give are those at which the
//   library checks ln A (a pair whose only coefficient is b has ln A = b/T; b is set just above
//   or just below 10 T at the temperature vorax names).
// - Pair reconciliation (NRTL, Van Laar): every note that a side is not given is a side that took
//   the other side's value without a warning, and the notes of both sides differing are exactly
//   the pairs the library warned about.
// - Coefficient orders (Wilson, UNIQUAC): a component noted as getting flag 1 although a pair
//   with it is given gets flag 1 and that pair a non-zero order, every such component is noted,
//   and the all-zero note comes exactly where the library warns.
// - Explanations: every printed warning of every routine that explains its warnings gets one,
//   at the table cell of the pair its records name.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "models/model.hpp"
#include "models/reconciled.hpp"
#include "models/records.hpp"
#include "models/table.hpp"
#include "models/wilson.hpp"
#include "reading/load.hpp"
#include "reading/reader_notes.hpp"
#include "report/builder.hpp"
#include "run/filled_host.hpp"
#include "run/run.hpp"
#include "vorax.h"
#include "vorax_layout.h"

namespace vorax::cli {
namespace {

using Json = nlohmann::ordered_json;

// A value for a problem file: a number, or "NaN" and its kin as the format writes them.
Json real(double x) {
  if (std::isnan(x)) return std::signbit(x) ? "-NaN" : "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  return x;
}

struct Random {
  std::mt19937_64 g;
  explicit Random(std::uint64_t seed) : g(seed) {}
  int below(int k) { return static_cast<int>(g() % static_cast<std::uint64_t>(k)); }
  bool oneIn(int k) { return below(k) == 0; }
  double pick(const std::vector<double>& from) {
    return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
  }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMarker = 1.0e35;

std::string id(int i) { return "C" + std::to_string(i); }

Json components(int n) {
  Json list = Json::array();
  for (int i = 1; i <= n; ++i) list.push_back({{"id", id(i)}});
  return list;
}

Problem read(const Json& doc) {
  LoadResult r = parseProblem(doc.dump(), "random.json");
  EXPECT_TRUE(r.ok) << (r.errors.empty() ? std::string() : r.errors.front().text()) << "\n"
                    << doc.dump();
  return std::move(r.problem);
}

void* entryOf(const RoutineSpec& r) {
  static const std::map<std::string_view, void*> kEntries = {
      {"GM15", reinterpret_cast<void*>(&VORAX_GM15)},
      {"GM041", reinterpret_cast<void*>(&VORAX_GM041)},
      {"GM03I", reinterpret_cast<void*>(&VORAX_GM03I)},
      {"GM07", reinterpret_cast<void*>(&VORAX_GM07)},
      {"GM23I", reinterpret_cast<void*>(&VORAX_GM23I)},
      {"GM02", reinterpret_cast<void*>(&VORAX_GM02)},
  };
  return kEntries.at(r.code);
}

// The routine run on the host filled from the problem, and the cells after it.
struct Ran {
  Problem problem;
  FilledHost host;
  RoutineRun run;
  Ran(Problem p, const RoutineSpec& r)
      : problem(std::move(p)),
        host(problem, refhost::Mode::Plain),
        run(runRoutine(problem, host, r, entryOf(r))) {}
  double after(const ArraySpec& a, const CellAddress& at) const {
    return host.find(a)->block.real(elementOf(a, problem.dims(), at));
  }
  double before(const ArraySpec& a, const CellAddress& at) const {
    const std::size_t k = static_cast<std::size_t>(host.find(a) - host.arrays().data());
    return std::bit_cast<double>(run.beforeCell(k, elementOf(a, problem.dims(), at)));
  }
  // The records printed after gate call k, or null.
  const std::vector<std::string>* printed(std::size_t k) const {
    for (std::size_t c = 0; c < run.services.size(); ++c) {
      if (run.services[c].service == "HOST_MSGCHECK" && run.services[c].index == k) {
        const PrintLog::Print* print = run.printAfter(c);
        return print == nullptr ? nullptr : &print->issued;
      }
    }
    return nullptr;
  }
};

class ModelRules : public ::testing::Test {
 protected:
  void SetUp() override { refhost::reset(); }
  void TearDown() override { refhost::reset(); }
};

// ---- Wilson: where ln A is checked ------------------------------------------------------------

TEST_F(ModelRules, WilsonChecksLnAAtTheTemperaturesVoraxNames) {
  using models::wilson_rules::Check;
  using models::wilson_rules::lowerCheck;
  using models::wilson_rules::upperCheck;
  // Bounds around the fall-backs and beyond: 0, 10, 10.5, 589, 590, 600, negative, huge.
  const std::vector<double> bounds = {0,   10,  10.5, 11,   -5,   300,   350,  589,
                                      590, 600, 1000, 1e-9, 9.99, 10.01, 45.5, 273.15};
  Random rnd(19);
  const RoutineSpec& wilson = *findRoutine("GM03I");
  for (int round = 0; round < 200; ++round) {
    refhost::reset();
    const int n = 2 + rnd.below(3);
    Json pairs = Json::array();
    // Expected gate calls, in the routine's loop order: (i, j, check number).
    std::vector<std::tuple<int, int, int>> expected;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        if (i == j) continue;
        const double tl = rnd.pick(bounds);
        const double tu = rnd.pick(bounds);
        const Check lo = lowerCheck(tl);
        const Check hi = upperCheck(tu);
        // b just beyond or just within 10 T at one of the two checks, either sign.
        const double t = rnd.oneIn(2) ? lo.t : hi.t;
        const double b = (rnd.oneIn(2) ? 1 : -1) * 10 * t * (rnd.oneIn(2) ? 1 + 1e-6 : 1 - 1e-6);
        pairs.push_back({{"pair", {id(i), id(j)}}, {"b", b}, {"tlower", tl}, {"tupper", tu}});
        // ln A = b/T; at a temperature of 0 K or below ln T, and with it ln A, is not a number.
        auto warns = [&](const Check& c) { return c.t > 0 && std::fabs(b / c.t) > 10; };
        if (warns(lo)) expected.emplace_back(i, j, 1);
        if (warns(hi)) expected.emplace_back(i, j, 2);
      }
    }
    Ran ran(read({{"components", components(n)}, {"wilson", {{"pairs", pairs}}}}), wilson);
    const models::NamedComponents names(ran.problem);
    std::vector<std::tuple<int, int, int>> got;
    for (std::size_t k = 0; k < ran.run.gateCalls.size(); ++k) {
      const auto* records = ran.printed(k);
      ASSERT_NE(records, nullptr);
      const auto pair = names.pair(*records);
      ASSERT_TRUE(pair) << (*records)[0];
      got.emplace_back(static_cast<int>(pair->first), static_cast<int>(pair->second),
                       static_cast<int>(ran.run.gateCalls[k].messageNumber));
    }
    EXPECT_EQ(got, expected) << pairs.dump();
  }
}

// ---- Pair reconciliation: the notes on the sides a file gives ----------------------------------

// A note on a pair's sides, read back from its text: the pair in its order, the data set, and
// whether it says both sides differ (else: the side named is not given).
struct SideNote {
  int i, j, s;
  std::string value;
  bool conflict;
  bool operator<(const SideNote& o) const {
    return std::tie(i, j, s, value, conflict) < std::tie(o.i, o.j, o.s, o.value, o.conflict);
  }
};

// Reading the notes back (their texts are the models'; the test reads only the numbers).

// The whole number at `at`, or -1.
int numberAt(const std::string& s, std::size_t at) {
  std::size_t end = at;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  return end == at ? -1 : std::stoi(s.substr(at, end - at));
}

// The number just after the first `key` from `from` on, or -1.
int after(const std::string& s, const std::string& key, std::size_t from = 0) {
  const std::size_t k = s.find(key, from);
  return k == std::string::npos ? -1 : numberAt(s, k + key.size());
}

bool starts(const std::string& s, const std::string& with) { return s.rfind(with, 0) == 0; }
bool ends(const std::string& s, const std::string& with) {
  return s.size() >= with.size() && s.compare(s.size() - with.size(), with.size(), with) == 0;
}

// The data set a note names, 1 when it names none.
int dataSetOf(const std::string& s, const std::string& key) {
  const int set = after(s, key);
  return set < 0 ? 1 : set;
}

std::vector<SideNote> sideNotes(const Problem& p) {
  std::vector<SideNote> out;
  forEachNote(p, [&](const Diagnostic& d) {
    const std::string& m = d.message;
    if (m.find(" counts as not given") != std::string::npos) {
      // "alpha 0.3 of pair (C1, C2)[ of data set 2] is ..., which ... counts as not given: ..."
      const std::size_t pair = m.find(" of pair (C");
      out.push_back({after(m, " of pair (C"), after(m, ", C", pair), dataSetOf(m, " of data set "),
                     m.substr(0, m.find(' ')), false});
    } else if (starts(m, "pair (C") && ends(m, " and warns")) {
      // "pair (C1, C2) gives alpha 0.2 and pair (C2, C1) gives 0.47[ of data set 2]: ..."
      const std::size_t verb = m.find(") ") + 2;
      const std::size_t name = m.find(' ', verb) + 1;
      out.push_back({after(m, "pair (C"), after(m, ", C"), dataSetOf(m, " of data set "),
                     m.substr(name, m.find(' ', name) - name), true});
    }
  });
  return out;
}

void holdSideNotes(const char* code, const std::vector<std::vector<double>>& palettes,
                   std::uint64_t seed) {
  const RoutineSpec& r = *findRoutine(code);
  const ArraySpec& a = r.arrays.front();
  const std::vector<models::Reconciled>& sides = *r.rules->sides;
  Random rnd(seed);
  int past = 0;  // rounds with notes past those the text shows
  for (int round = 0; round < 300; ++round) {
    refhost::reset();
    // Up to 10 components: a round may note more of a kind than the text shows.
    const int n = 2 + rnd.below(9);
    const int nset = 1 + rnd.below(2);
    Json pairs = Json::array();
    for (int s = 1; s <= nset; ++s) {
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          if (i == j || rnd.oneIn(4)) continue;
          Json e = {{"pair", {id(i), id(j)}}};
          if (nset > 1) e["dataset"] = s;
          for (std::size_t k = 0; k < sides.size(); ++k) {
            if (!rnd.oneIn(5)) e[valueName(a, sides[k].value)] = real(rnd.pick(palettes[k]));
          }
          pairs.push_back(e);
        }
      }
    }
    Json doc = {{"components", components(n)}, {"datasets", nset}, {r.section, {{"pairs", pairs}}}};
    if (rnd.oneIn(4)) doc["host"] = {{"symmetry_tolerance", rnd.oneIn(2) ? 0.0 : 1e-3}};
    Ran ran(read(doc), r);
    const std::vector<SideNote> notes = sideNotes(ran.problem);
    const models::NamedComponents names(ran.problem);
    // The warnings: pair (i < j), data set, value (the gate call's number picks it).
    std::set<std::tuple<int, int, int, std::string>> warned;
    for (std::size_t k = 0; k < ran.run.gateCalls.size(); ++k) {
      const auto* records = ran.printed(k);
      ASSERT_NE(records, nullptr);
      const auto pair = names.pair(*records);
      ASSERT_TRUE(pair);
      const auto number = static_cast<std::size_t>(ran.run.gateCalls[k].messageNumber);
      warned.emplace(pair->first, pair->second, models::wholeNumber((*records)[1]),
                     valueName(a, sides[number - 1].value));
    }
    std::set<std::tuple<int, int, int, std::string>> conflicts;
    for (const SideNote& note : notes) {
      int v = 0;
      for (const models::Reconciled& rv : sides) {
        if (valueName(a, rv.value) == note.value) v = rv.value;
      }
      ASSERT_NE(v, 0) << note.value;
      if (note.conflict) {
        conflicts.emplace(note.i, note.j, note.s, note.value);
        continue;
      }
      // The side noted took the other side's value, bit for bit, and no warning came.
      const CellAddress noted{.s = note.s, .i = note.i, .j = note.j, .v = v};
      const CellAddress other{.s = note.s, .i = note.j, .j = note.i, .v = v};
      EXPECT_EQ(std::bit_cast<std::uint64_t>(ran.after(a, noted)),
                std::bit_cast<std::uint64_t>(ran.before(a, other)))
          << doc.dump();
      EXPECT_EQ(
          warned.count({std::min(note.i, note.j), std::max(note.i, note.j), note.s, note.value}),
          0U)
          << doc.dump();
    }
    // The notes of both sides differing are the warnings: every note is kept.
    EXPECT_EQ(conflicts, warned) << doc.dump();
    past += ran.problem.notesNotShown > 0 ? 1 : 0;
  }
  EXPECT_GT(past, 0);
}

TEST_F(ModelRules, NrtlSideNotesAreWhatTheRoutineDoes) {
  // Alpha: 0.3, within and beyond a tolerance of 1e-6 or 1e-3 of it, 0 of both signs, NaN of
  // both signs, the marker and its negation, ordinary values. Value 4 likewise around 0.
  const std::vector<double> alpha = {0.3,   0.3 + 5e-7, 0.3 - 5e-7, 0.3 + 2e-6, 0.3 + 1e-3,
                                     0.25,  0.47,       0.0,        -0.0,       kNaN,
                                     -kNaN, kMarker,    -kMarker};
  const std::vector<double> v4 = {0.0, -0.0, kNaN, -kNaN, 1.5, -1.5, 2, kMarker, -kMarker, 1e-300};
  holdSideNotes("GM15", {alpha, v4}, 15);
}

TEST_F(ModelRules, VanLaarSideNotesAreWhatTheRoutineDoes) {
  const std::vector<double> values = {0.0, -0.0, kNaN, -kNaN, 1.2, 0.8, 1.7, kMarker, -kMarker};
  holdSideNotes("GM041", {values, values}, 41);
}

// ---- Coefficient orders: the flag and all-zero notes -------------------------------------------

void holdCoefficientNotes(const char* code, std::uint64_t seed) {
  const RoutineSpec& r = *findRoutine(code);
  const ArraySpec* params = nullptr;
  const ArraySpec* orders = nullptr;
  const ArraySpec* flags = nullptr;
  for (const ArraySpec& a : r.arrays) {
    if (a.layout == Layout::Pair && a.source.list == "pairs") params = &a;
    if (a.title == "coefficient order") orders = &a;
    if (a.title == "no-interaction flag") flags = &a;
  }
  ASSERT_TRUE(params && orders && flags);
  const std::vector<double> palette = {0.0, -0.0, kNaN, 1.0, -2.5, kMarker, 5e-324};
  const std::vector<std::string_view> coefficients = {"a", "b", "c", "d", "e"};
  Random rnd(seed);
  for (int round = 0; round < 300; ++round) {
    refhost::reset();
    const int n = 1 + rnd.below(4);
    const int nset = 1 + rnd.below(2);
    Json pairs = Json::array();
    for (int s = 1; s <= nset; ++s) {
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          if (i == j || !rnd.oneIn(2)) continue;
          // A range that puts both checks of ln A at ordinary temperatures (values 5 and 6 are
          // not read by the UNIQUAC set-up).
          Json e = {
              {"pair", {id(i), id(j)}}, {valueName(*params, 5), 300}, {valueName(*params, 6), 350}};
          if (nset > 1) e["dataset"] = s;
          // Mostly zeros, so that components with flag 1 are common.
          for (std::string_view c : coefficients) {
            if (rnd.oneIn(4)) e[std::string(c)] = real(rnd.pick(palette));
          }
          pairs.push_back(e);
        }
      }
    }
    Json doc = {{"components", components(n)}, {"datasets", nset}};
    if (!rnd.oneIn(8)) doc[r.section] = {{"pairs", pairs}};
    doc["routines"] = {r.code};
    Ran ran(read(doc), r);
    std::set<std::pair<int, int>> noted;  // component, data set
    std::set<int> allZeroNoted;
    for (const Diagnostic& d : ran.problem.notes) {
      const std::string& m = d.message;
      if (starts(m, "component C") && m.find(" gets no-interaction flag 1 ") != std::string::npos) {
        // "component C2 gets no-interaction flag 1 from R[ in data set 2] although pair
        // (C1, C2) has a non-zero coefficient: ..."
        const int c = after(m, "component C");
        const int s = dataSetOf(m, " in data set ");
        const std::size_t pair = m.find("although pair (C");
        noted.emplace(c, s);
        EXPECT_EQ(ran.after(*flags, {.s = s, .i = c}), 1) << m << "\n" << doc.dump();
        EXPECT_NE(
            ran.after(*orders,
                      {.s = s, .i = after(m, "although pair (C"), .j = after(m, ", C", pair)}),
            0)
            << m << "\n"
            << doc.dump();
      } else if (m.find("every pair coefficient") != std::string::npos &&
                 m.find("will warn that all binary parameters are zero") != std::string::npos) {
        // One note per data set, or one for the problem when the section is missing.
        const int set = after(m, " of data set ");
        if (set > 0) {
          allZeroNoted.insert(set);
        } else {
          for (int s = 1; s <= nset; ++s) allZeroNoted.insert(s);
        }
      }
    }
    // Every component with flag 1 that is in a pair of non-zero order is noted.
    std::set<std::pair<int, int>> expected;
    for (int s = 1; s <= nset; ++s) {
      for (int c = 1; c <= n; ++c) {
        if (ran.after(*flags, {.s = s, .i = c}) != 1) continue;
        for (int o = 1; o <= n; ++o) {
          if (o != c && (ran.after(*orders, {.s = s, .i = c, .j = o}) != 0 ||
                         ran.after(*orders, {.s = s, .i = o, .j = c}) != 0)) {
            expected.emplace(c, s);
          }
        }
      }
    }
    EXPECT_EQ(noted, expected) << doc.dump();
    // The all-zero note is where the library warns (no other warning comes with a pair range
    // this narrow and coefficients this small, except ln A of a NaN or huge coefficient, whose
    // records name a pair).
    const models::NamedComponents names(ran.problem);
    std::set<int> warned;
    for (std::size_t k = 0; k < ran.run.gateCalls.size(); ++k) {
      const auto* records = ran.printed(k);
      ASSERT_NE(records, nullptr);
      if (names.pair(*records)) continue;
      const Index s = models::wholeNumber(records->front());
      warned.insert(s == 0 ? 1 : static_cast<int>(s));
    }
    EXPECT_EQ(allZeroNoted, warned) << doc.dump();
  }
}

TEST_F(ModelRules, WilsonFlagAndAllZeroNotesAreWhatTheRoutineDoes) {
  holdCoefficientNotes("GM03I", 3);
}

TEST_F(ModelRules, UniquacFlagAndAllZeroNotesAreWhatTheRoutineDoes) {
  holdCoefficientNotes("GM07", 7);
}

// ---- Explanations: one for every printed warning, at the pair its records name -----------------

// A random problem for one routine, its section's values from edge palettes, and gate answers
// that now and then decline.
Json randomProblem(const RoutineSpec& r, Random& rnd) {
  const int n = 2 + rnd.below(3);
  const int nset = 1 + rnd.below(2);
  const std::vector<double> any = {0.0, -0.0, kNaN, 0.3, 0.3 + 5e-7, 0.25, 1.5, -1.5, 2.5, kMarker};
  const std::vector<double> bounds = {0, 10, 300, 350, 590, 600};
  Json section = Json::object();
  Json pairs = Json::array();
  for (int s = 1; s <= nset; ++s) {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        if ((i == j && r.code != "GM23I") || rnd.oneIn(3)) continue;
        Json e = {{"pair", {id(i), id(j)}}};
        if (nset > 1) e["dataset"] = s;
        const ArraySpec& a =
            r.arrays.front().source.list == "pairs" ? r.arrays.front() : [&]() -> const ArraySpec& {
          for (const ArraySpec& b : r.arrays) {
            if (b.source.list == "pairs") return b;
          }
          return r.arrays.front();
        }();
        for (int v = 1; v <= a.width; ++v) {
          const std::string name = valueName(a, v);
          if (name == "tlower" || name == "tupper") {
            e[name] = rnd.pick(bounds);
          } else if (rnd.oneIn(2)) {
            e[name] = real(r.code == "GM03I" ? rnd.pick({0.0, -0.0, 1.0, -200.0, 5e3, kNaN})
                                             : rnd.pick(any));
          }
        }
        pairs.push_back(e);
      }
    }
  }
  section["pairs"] = pairs;
  if (r.code == "GM23I") {
    Json flags = Json::array();
    for (int i = 1; i <= n; ++i) {
      if (rnd.oneIn(3))
        flags.push_back({{"component", id(i)}, {"component_flag", rnd.pick({1.0, 0.0, -1.0})}});
    }
    section["components"] = flags;
  }
  if (r.code == "GM02") {
    Json factors = Json::array();
    for (int i = 1; i <= n; ++i) {
      Json c = {{"component", id(i)}, {"second_factor", 1.5}, {"fill_multiplier", 1}};
      if (!rnd.oneIn(4)) c["first_factor"] = 2;
      factors.push_back(c);
    }
    section["components"] = factors;
  }
  Json doc = {{"components", components(n)}, {"datasets", nset}, {r.section, section}};
  Json answers = Json::array();
  for (int k = 0; k < 6; ++k) answers.push_back(rnd.oneIn(3) ? 0 : 1);
  doc["host"] = {{"gate_answers", {{"answers", answers}, {"thereafter", 1}}}};
  doc["routines"] = {r.code};
  return doc;
}

TEST_F(ModelRules, EveryPrintedWarningIsExplainedAtThePairItsRecordsName) {
  Random rnd(20);
  for (const char* code : {"GM15", "GM041", "GM23I", "GM03I", "GM07", "GM02"}) {
    const RoutineSpec& r = *findRoutine(code);
    ASSERT_TRUE(r.rules && r.rules->explain) << code;
    for (int round = 0; round < 200; ++round) {
      refhost::reset();
      const Json doc = randomProblem(r, rnd);
      Ran ran(read(doc), r);
      const RoutineReport report = buildReport(ran.problem, ran.host, ran.run, Display{});
      const models::NamedComponents names(ran.problem);
      ASSERT_EQ(report.explanations.size(), ran.run.gateCalls.size());
      for (std::size_t k = 0; k < ran.run.gateCalls.size(); ++k) {
        const auto* records = ran.printed(k);
        if (records == nullptr) continue;
        const WarningExplanation& explanation = report.explanations[k];
        EXPECT_FALSE(explanation.text.empty()) << code << " warning " << k << "\n" << doc.dump();
        ASSERT_GE(explanation.table, 0) << code << "\n" << doc.dump();
        if (const auto pair = names.pair(*records)) {
          EXPECT_EQ(explanation.row, pair->first - 1) << code << ": " << explanation.text << "\n"
                                                      << doc.dump();
          EXPECT_EQ(explanation.column, pair->second - 1)
              << code << ": " << explanation.text << "\n"
              << doc.dump();
        } else {
          EXPECT_EQ(explanation.row, -1) << code << ": " << explanation.text;
        }
      }
    }
  }
}

// A data set past 999 prints as "***", and the value assumed after it may end in an exponent
// ("0.500E-01"): the warning is then explained at no data set rather than at the one the
// exponent seems to give. Data set 1 holds sides that agree, so a warning read as about it
// would be explained as a conflict of equal values.
TEST_F(ModelRules, AWarningIsExplainedOnlyAtTheDataSetItsRecordsPrint) {
  for (const char* code : {"GM23I", "GM02"}) {
    const RoutineSpec& r = *findRoutine(code);
    const std::string value = code == std::string("GM02") ? "k" : "v1";
    for (const int nset : {999, 1000}) {
      refhost::reset();
      Json section = {{"pairs",
                       {{{"pair", {id(1), id(2)}}, {"dataset", nset}, {value, 0.05}},
                        {{"pair", {id(2), id(1)}}, {"dataset", nset}, {value, 0.07}},
                        {{"pair", {id(1), id(2)}}, {"dataset", 1}, {value, 3}},
                        {{"pair", {id(2), id(1)}}, {"dataset", 1}, {value, 3}}}}};
      if (r.code == "GM02") {
        Json factors = Json::array();
        for (int i = 1; i <= 2; ++i) {
          factors.push_back({{"component", id(i)},
                             {"first_factor", 2},
                             {"second_factor", 1.5},
                             {"fill_multiplier", 1}});
        }
        section["components"] = factors;
      }
      const Json doc = {{"components", components(2)},
                        {"datasets", nset},
                        {r.section, section},
                        {"routines", {r.code}}};
      Ran ran(read(doc), r);
      const RoutineReport report = buildReport(ran.problem, ran.host, ran.run, Display{});
      ASSERT_EQ(ran.run.gateCalls.size(), 1u) << code;
      ASSERT_NE(ran.printed(0), nullptr) << code;
      ASSERT_EQ(report.explanations.size(), 1u) << code;
      const std::string& text = report.explanations[0].text;
      if (nset == 999) {
        EXPECT_NE(text.find("data set 999: "), std::string::npos) << code << ": " << text;
        EXPECT_NE(text.find("0.05"), std::string::npos) << code << ": " << text;
      } else {
        EXPECT_EQ(text, "") << code;
      }
    }
  }
}

}  // namespace
}  // namespace vorax::cli
