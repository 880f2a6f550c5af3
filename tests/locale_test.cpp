// Messages and trace lines under a host locale with a decimal comma.
//
// A host may switch its process to any locale before it calls the library. Every record and
// every trace line must read the same as in the C locale: a decimal point in every real field,
// no grouping in integer fields. The test switches the whole process to German (de_DE.UTF-8,
// decimal comma), shows that the C library itself then writes a comma, runs the routines whose
// warnings or traces carry numbers, and compares every record with the C locale's and with the
// text derived by hand.
//
// The build compiles the locale into the build tree and passes its directory as
// VORAX_TEST_LOCPATH (this machine may have only C and POSIX). Without it the test fails: it
// never passes without having switched.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/host.hpp"

#ifndef VORAX_TEST_LOCPATH
#define VORAX_TEST_LOCPATH ""
#endif
#ifndef VORAX_TEST_LOCALE
#define VORAX_TEST_LOCALE "de_DE.UTF-8"
#endif

namespace vt {
namespace {

namespace rh = vorax::refhost;

// What a run left for the host to read: the records of every print and every trace line.
struct Output {
  std::vector<std::vector<std::string>> messages;
  std::vector<std::string> lines;
  bool operator==(const Output&) const = default;
};

Output capture(const std::function<void()>& scenario) {
  rh::reset();
  scenario();
  Output out{printedMessages(), {}};
  for (const rh::UnitLine& line : rh::unitLines()) out.lines.push_back(line.text);
  rh::reset();
  return out;
}

class LocaleTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_NE(std::string(VORAX_TEST_LOCPATH), "") << "the build passed no locale directory";
    ASSERT_EQ(setenv("LOCPATH", VORAX_TEST_LOCPATH, 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, VORAX_TEST_LOCALE), nullptr)
        << "cannot switch to " VORAX_TEST_LOCALE " from " VORAX_TEST_LOCPATH
           ": generate it with localedef (Debian package locales)";
    // The switch is real: the C library now writes a decimal comma.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", 1.5);
    ASSERT_EQ(std::string(text), "1,500");
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    HostTest::TearDown();
  }

  // Runs the scenario in the German locale and in the C locale; both must give `expected`.
  void expectSameInBothLocales(const std::function<void()>& scenario, const Output& expected) {
    const Output german = capture(scenario);
    std::setlocale(LC_ALL, "C");
    const Output plain = capture(scenario);
    std::setlocale(LC_ALL, VORAX_TEST_LOCALE);
    EXPECT_EQ(german, plain);
    EXPECT_EQ(german, expected);
  }
};

TEST_F(LocaleTest, WilsonWarnings) {
  // Data set 2 of 2: pair (1, 2) has ln A = 11 at both checks; data set 1 is all zero.
  const auto scenario = [] {
    const Index n = 2, nset = 2;
    components(n);
    const PairBlock params(480, 7, n, nset);
    rh::place(664, n * n * nset);
    rh::place(765, n * nset);
    params.set(1, 1, 2, 2, 11);
    VORAX_GM03I(&nset);
  };
  const std::string tail2 =
      lead("YOUR RESULTS MAY NOT BE ACCURATE. PLEASE REVIEW AND PROVIDE BINARY");
  const Output expected{
      {{record(lead("WILSON BINARY PARAMETERS FOR ALL COMPONENT PAIRS ARE ZERO (DATA SET  1),")),
        record(tail2), record(lead("PARAMETERS AS APPROPRIATE."))},
       {record(lead("ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET   2")),
        record(lead("COMPONENTS \"C1      \" AND \"C2      \" IN THE WILSON MODEL.")),
        record(lead("THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES."))},
       {record(lead("ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET   2")),
        record(lead("COMPONENTS \"C1      \" AND \"C2      \" IN THE WILSON MODEL.")),
        record(lead("THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES."))}},
      {}};
  expectSameInBothLocales(scenario, expected);
}

// The unsymmetric-pair warnings, each with its value in the general real field.
const std::string kIds = "\"C1      \"-\"C2      \"";
std::vector<std::string> unsymmetric(const std::string& heading, const std::string& value) {
  return {record(lead(heading + kIds)),
          record(lead("NOT SYMMETRIC (DATA SET   1); VALUE ASSUMED = " + value))};
}

TEST_F(LocaleTest, NrtlWarnings) {
  const auto scenario = [] {
    const Index nset = 1;
    components(2);
    rh::setTolerance(1e-6);
    const PairBlock nrtl(481, 8, 2, 1);
    nrtl.set(3, 1, 2, 1, 0.2);
    nrtl.set(3, 2, 1, 1, 0.47);
    nrtl.set(4, 1, 2, 1, -1.25);
    nrtl.set(4, 2, 1, 1, 3);
    VORAX_GM15(&nset);
  };
  expectSameInBothLocales(scenario,
                          {{unsymmetric("NRTL/3 BINARY PARAMETERS FOR COMPONENTS ", " 0.200    "),
                            unsymmetric("NRTL/4 BINARY PARAMETERS FOR COMPONENTS ", " -1.25    ")},
                           {}});
}

TEST_F(LocaleTest, VanLaarWarning) {
  const auto scenario = [] {
    const Index nset = 1;
    components(2);
    const PairBlock vanLaar(483, 6, 2, 1);
    vanLaar.set(3, 1, 2, 1, 1.2);
    vanLaar.set(3, 2, 1, 1, 0.8);
    VORAX_GM041(&nset);
  };
  expectSameInBothLocales(scenario,
                          {{unsymmetric("VANL/3 BINARY PARAMETERS FOR COMPS ", "  1.20    ")}, {}});
}

TEST_F(LocaleTest, GmwipbWarning) {
  const auto scenario = [] {
    const Index nset = 1;
    components(2);
    const PairBlock source(238, 3, 2, 1);
    rh::place(241, 2);
    rh::place(242, 3 * 2 * 2);
    source.set(2, 1, 2, 1, 1.5);
    source.set(2, 2, 1, 1, 2.5);
    VORAX_GM23I(&nset);
  };
  expectSameInBothLocales(
      scenario, {{unsymmetric("GMWIPB(2,*) BINARY PARAMETERS FOR COMPONENTS ", "  1.50    ")}, {}});
}

TEST_F(LocaleTest, PairProductWarning) {
  const auto scenario = [] {
    const Index nset = 1;
    components(2);
    rh::setMarker(1e35);
    for (Index slot : {211, 51, 710, 452}) rh::place(slot, 2).fillReal(1);
    rh::place(416, 2).fillReal(1);
    const PairBlock k(212, 1, 2, 1);
    rh::place(209, 4);
    rh::place(819, 8);
    k.set(1, 1, 2, 1, 0.2);
    k.set(1, 2, 1, 1, 0.3);
    VORAX_GM02(&nset);
  };
  expectSameInBothLocales(
      scenario, {{unsymmetric("GMSHXL BINARY PARAMETERS FOR COMPONENTS ", " 0.200    ")}, {}});
}

TEST_F(LocaleTest, TauTrace) {
  const auto scenario = [] {
    const Index n = 2;
    rh::setComponents({{"WATER", "H2O"}, {"ETHANOL", "C2H6O"}});
    rh::place(1508, 2);  // selector values 0: no defaults
    rh::setControl(11, 8);
    rh::setTraceUnit(6);
    const Block tau = rh::allocate(8 * n * n);
    const double first[] = {1.5, -0.25, 0.3, 0, 1234.5, -0.00004};
    const double second[] = {2.125, 0.0625, 0.3, 0, 0, 0};
    for (Index v = 1; v <= 6; ++v) {
      tau.setReal(v + 8 * (0 + n * 1), first[v - 1]);   // pair (1, 2)
      tau.setReal(v + 8 * (1 + n * 0), second[v - 1]);  // pair (2, 1)
    }
    VORAX_AGTAUIJ(&n, reinterpret_cast<double*>(tau.data()));
  };
  // 1234.5 does not fit a field of eight with four decimals; -0.00004 keeps its sign.
  expectSameInBothLocales(
      scenario,
      {{},
       {lead("TAUIJ FOR (H2O         ,C2H6O       ):   1.5000 -0.2500  0.3000  0.0000********"
             " -0.0000"),
        lead("TAUIJ FOR (C2H6O       ,H2O         ):   2.1250  0.0625  0.3000  0.0000  0.0000"
             "  0.0000")}});
}

}  // namespace
}  // namespace vt
