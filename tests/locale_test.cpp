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

}  // namespace
}  // namespace vt
