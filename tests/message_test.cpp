// The warning mechanism: pre-test, gate, composition into the message buffer, printer.
#include "diag/message.hpp"

#include <cstring>

#include "diag/families.hpp"
#include "support/host.hpp"
#include "support/warnings.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
namespace diag = vorax::diag;

constexpr diag::RoutineName kName{"GM15            "};

// Fills every record of the buffer with its own letter, so untouched records show.
void markBuffer() {
  for (int r = 0; r < 10; ++r) std::memset(HOST_MSGBUF + 80 * r, 'a' + r, 80);
}
std::string marked(int r) { return std::string(80, static_cast<char>('a' + r - 1)); }

void issueTwoRecords(const diag::Warning& w) {
  diag::issue(w, [](const diag::Message& m) {
    m.record(1).text("FIRST");
    m.record(2).text("SECOND");
  });
}

using MessageTest = HostTest;

TEST_F(MessageTest, GateZeroLeavesBufferAndPrinterAlone) {
  markBuffer();
  rh::setGateAnswers({0});
  issueTwoRecords({kName, 2, 1, 2});
  EXPECT_EQ(rh::gateCalls().size(), 1u);
  EXPECT_TRUE(rh::prints().empty());
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(rh::messageBuffer()[r - 1], marked(r)) << r;
}

TEST_F(MessageTest, ComposesRecordsOneToMAndLeavesTheRest) {
  markBuffer();
  issueTwoRecords({kName, 2, 1, 2});
  ASSERT_EQ(rh::prints().size(), 1u);
  const rh::PrintCall& p = rh::prints()[0];
  EXPECT_EQ(p.records, 2);
  EXPECT_EQ(p.issued, (std::vector<std::string>{record("      FIRST"), record("      SECOND")}));
  for (int r = 3; r <= 10; ++r) EXPECT_EQ(p.buffer[r - 1], marked(r)) << r;

  markBuffer();
  diag::issue(diag::Warning{kName, 3, 1, 3}, [](const diag::Message& m) {
    diag::composeAllZero(m, "UNIQUAC BINARY PARAMETERS FOR ALL COMPONENT PAIRS ", 2, 7);
  });
  const rh::PrintCall& q = rh::prints()[1];
  EXPECT_EQ(q.records, 3);
  // The longest record of the library: 79 characters after the lead-in.
  EXPECT_EQ(q.issued[0],
            "      UNIQUAC BINARY PARAMETERS FOR ALL COMPONENT PAIRS ARE ZERO (DATA SET  7), ");
  for (int r = 4; r <= 10; ++r) EXPECT_EQ(q.buffer[r - 1], marked(r)) << r;
}

TEST_F(MessageTest, PretestWithSuppressionSwitch) {
  rh::setControl(30, 100);
  issueTwoRecords({kName, 2, 1, 2});
  EXPECT_TRUE(rh::gateCalls().empty());
  issueTwoRecords({kName, 3, 2, 2, diag::Pretest::None});
  EXPECT_EQ(rh::gateCalls().size(), 1u);
  EXPECT_EQ(rh::prints().size(), 1u);

  rh::setControl(30, 99);  // only 100 suppresses
  issueTwoRecords({kName, 2, 1, 2});
  EXPECT_EQ(rh::gateCalls().size(), 2u);
}

TEST_F(MessageTest, GateValuesAndTheWayTheAnswerIsRead) {
  rh::setControl(11, 6);
  rh::setControl(8, 2);
  rh::setGateAnswers({-1, 2, -1, 2, 0});
  const diag::Warning nonZero{kName, 2, 2, 2};
  const diag::Warning positive{
      kName, 2, 2, 2, diag::Pretest::SuppressionSwitch, diag::Acceptance::Positive};
  issueTwoRecords(nonZero);   // -1: issued
  issueTwoRecords(nonZero);   // 2: issued
  issueTwoRecords(positive);  // -1: not issued
  issueTwoRecords(positive);  // 2: issued
  issueTwoRecords(positive);  // 0: not issued
  EXPECT_EQ(rh::prints().size(), 3u);
  expectGateCall(rh::gateCalls()[0], "GM15            ", {2, 2, 6, 2, 0, 1, 2});
}

TEST_F(MessageTest, UnsymmetricPairLayout) {
  rh::setComponents({{"ETHANOL", ""}, {"H2O", ""}});
  const vorax::host::ComponentIds ids;
  diag::issue(diag::Warning{kName, 2, 1, 2}, [&](const diag::Message& m) {
    diag::composeUnsymmetricPair(m, {"NRTL/3 BINARY PARAMETERS FOR COMPONENTS "}, ids(1), ids(2),
                                 12, 0.2);
  });
  diag::issue(diag::Warning{kName, 2, 1, 2}, [&](const diag::Message& m) {
    diag::composeUnsymmetricPair(m, {"GMWIPB(", true, 2, ",*) BINARY PARAMETERS FOR COMPONENTS "},
                                 ids(1), ids(2), 1000, -2500);
  });
  EXPECT_EQ(printedMessages(),
            (Messages{unsymmetricPairRecords("NRTL/3 BINARY PARAMETERS FOR COMPONENTS ", "ETHANOL ",
                                             "H2O     ", " 12", " 0.200    "),
                      unsymmetricPairRecords("GMWIPB(2,*) BINARY PARAMETERS FOR COMPONENTS ",
                                             "ETHANOL ", "H2O     ", "***", "-0.250E+04")}));
}

TEST_F(MessageTest, QuoteCharacterAndCellTextComeFromTheHost) {
  rh::setComponents({{"AB CD", "C2H6S-1"}});
  rh::setQuote('\'');
  const vorax::host::ComponentIds ids;
  const vorax::host::ComponentFormulas formulas;
  char line[40];
  std::memset(line, '.', sizeof line);
  diag::LineWriter w(line, 40, 0);
  w.quoted(ids(1)).text("|");
  for (int c = 1; c <= 3; ++c) w.cellText(vorax::host::cellText(formulas.cellBytes(1, c)));
  EXPECT_EQ(std::string(line, static_cast<std::size_t>(w.length())), "'AB CD   '|C2H6S-1     ");
}

TEST_F(MessageTest, LineWriterNeverPassesItsCapacity) {
  char line[12];
  std::memset(line, '.', sizeof line);
  diag::LineWriter w(line, 10, 0);
  w.text("123456").fixed(8, 4, 1.5).text("X");
  EXPECT_EQ(std::string(line, 12), "123456......");  // the field did not fit; nothing past 10
  EXPECT_EQ(w.length(), 10);
}

}  // namespace
}  // namespace vt
