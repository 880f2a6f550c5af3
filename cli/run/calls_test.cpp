// The compact logs of a run read back exactly what went in: across the packed blocks (a megabyte
// of text each), in order and out of it, with empty texts and texts larger than a block, by
// several readers at once; explanations that are blank before and after one that is not; gate calls
// kept once per distinct call.
#include "run/calls.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "run/packed.hpp"

namespace vorax::cli {
namespace {

// Text k: a length that wanders from 0 to a few hundred bytes, contents that differ from one text
// to the next (so blocks do not compress to nothing), now and then a text of 2.5 MiB.
std::string textOf(std::size_t k) {
  const std::size_t length = k % 5000 == 4999 ? (5u << 19) : (k * 7919) % 311;
  std::string s(length, ' ');
  std::uint64_t x = k * 6364136223846793005ULL + 1442695040888963407ULL;
  for (char& c : s) {
    x = x * 6364136223846793005ULL + 1;
    c = static_cast<char>(x >> 56);
  }
  return s;
}

TEST(PackedTexts, ReadsBackEveryTextAcrossBlocksInAnyOrder) {
  constexpr std::size_t kTexts = 30000;  // about 20 MiB: a score of blocks
  PackedTexts texts;
  for (std::size_t k = 0; k < kTexts; ++k) texts.push_back(textOf(k));
  ASSERT_EQ(texts.size(), kTexts);
  for (std::size_t k = 0; k < kTexts; ++k) ASSERT_EQ(texts[k], textOf(k)) << k;
  for (std::size_t k = kTexts; k-- > 0;) {
    if (k % 97 == 0) {
      ASSERT_EQ(texts[k], textOf(k)) << k;
    }
  }
}

// The outputs of a run are written at the same time, each reading the logs through a reader of
// its own; one reader goes from one routine's logs to the next and back.
TEST(PackedTexts, ReadersOfTheirOwnReadTheSameTextsAtOnce) {
  constexpr std::size_t kTexts = 12000;  // about 8 MiB each: blocks at the same places in both
  PackedTexts first;
  PackedTexts second;
  for (std::size_t k = 0; k < kTexts; ++k) {
    first.push_back(textOf(k));
    second.push_back(textOf(k + kTexts));
  }
  std::atomic<std::size_t> wrong{0};
  const auto readBoth = [&](std::size_t step) {
    PackedTexts::Reader reader;  // the one reader of both
    for (std::size_t k = 0; k < kTexts; k += step) {
      wrong += first.read(k, reader) != textOf(k);
      wrong += second.read(k, reader) != textOf(k + kTexts);
    }
    for (std::size_t k = kTexts; k-- > 0;) {
      if (k % 101 == 0) wrong += second.read(k, reader) != textOf(k + kTexts);
    }
  };
  std::vector<std::thread> readers;
  for (std::size_t t = 1; t <= 3; ++t) readers.emplace_back(readBoth, t);
  for (std::size_t k = 0; k < kTexts; ++k) wrong += first[k] != textOf(k);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0u);
}

TEST(WarningExplanations, BlankOnesAroundOthersReadBackAsBlank) {
  WarningExplanations explanations;
  explanations.push_back({});
  explanations.push_back({});
  explanations.push_back({"vorax: alpha of the pair A-B", 0, 0, 1});
  explanations.push_back({});
  explanations.push_back({"", 2, -1, -1});  // a table as a whole, nothing to say
  explanations.push_back({"vorax: all zero", 1, -1, -1});
  ASSERT_EQ(explanations.size(), 6u);
  const std::vector<WarningExplanation> want = {{},
                                                {},
                                                {"vorax: alpha of the pair A-B", 0, 0, 1},
                                                {},
                                                {"", 2, -1, -1},
                                                {"vorax: all zero", 1, -1, -1}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    const WarningExplanation& got = explanations[k];
    EXPECT_EQ(got.text, want[k].text) << k;
    EXPECT_EQ(got.table, want[k].table) << k;
    EXPECT_EQ(got.row, want[k].row) << k;
    EXPECT_EQ(got.column, want[k].column) << k;
  }
  explanations.blank(4);
  ASSERT_EQ(explanations.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(explanations[k].text, "") << k;
    EXPECT_EQ(explanations[k].table, -1) << k;
  }
}

TEST(RunLogs, GateCallsServicesAndPrintsReadBackInCallOrder) {
  GateLog gates;
  ServiceLog services;
  PrintLog prints;
  const refhost::GateCall a{"GM15            ", 2, 1, 4, 0, 0, 1, 2, 1};
  const refhost::GateCall b{"GM15            ", 2, 1, 4, 0, 0, 1, 2, 0};  // declined
  std::vector<refhost::GateCall> sent;
  for (std::size_t k = 0; k < 5000; ++k) {
    const refhost::GateCall& g = k % 3 == 0 ? b : a;
    gates.push_back(g);
    sent.push_back(g);
    services.push_back("HOST_MSGCHECK", k);
    if (g.answer != 0) {
      prints.push_back(2, {textOf(k), textOf(k + 1)});
      services.push_back("HOST_MSGPRINT", prints.size() - 1);
    }
  }
  ASSERT_EQ(gates.size(), sent.size());
  std::size_t printed = 0;
  for (std::size_t c = 0; c < services.size(); ++c) {
    const ServiceLog::Entry call = services[c];
    if (call.service != "HOST_MSGCHECK") continue;
    const refhost::GateCall& g = gates[call.index];
    EXPECT_EQ(g.answer, sent[call.index].answer) << call.index;
    EXPECT_EQ(g.name, sent[call.index].name);
    const bool hasPrint = c + 1 < services.size() && services[c + 1].service == "HOST_MSGPRINT";
    ASSERT_EQ(hasPrint, g.answer != 0) << call.index;
    if (!hasPrint) continue;
    const PrintLog::Print& p = prints[services[c + 1].index];
    ASSERT_EQ(p.records, 2);
    ASSERT_EQ(p.issued.size(), 2u);
    EXPECT_EQ(p.issued[0], textOf(call.index));
    EXPECT_EQ(p.issued[1], textOf(call.index + 1));
    ++printed;
  }
  EXPECT_EQ(printed, prints.size());
}

}  // namespace
}  // namespace vorax::cli
