// The renderer against gfortran's own formatted output.
//
// tests/gfortran/fields.f90 writes thousands of values, each as its bit pattern followed by its
// fields under several edit descriptors; this test renders the same bits with the same
// descriptors and compares every field character for character. gfortran is an independent
// writer of the same fields, so agreement over boundaries, ties, subnormals, non-finite values and
// random values is evidence the renderer's rounding and layout are right, not merely consistent
// with themselves.
//
// The build passes the program's path as VORAX_GFORTRAN_FIELDS when gfortran was found.
#include <sys/wait.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/render.hpp"
#include "gtest/gtest.h"

namespace {

#ifdef VORAX_GFORTRAN_FIELDS
constexpr const char* kFieldsProgram = VORAX_GFORTRAN_FIELDS;
#else
constexpr const char* kFieldsProgram = nullptr;
#endif

// Stops reporting single fields after this many, so one systematic fault does not bury the log.
constexpr int kReportedMismatches = 40;

struct Tally {
  int lines = 0;
  int fields = 0;
  int mismatches = 0;
};

std::string render(char descriptor, int width, int precision, std::uint64_t bits) {
  std::string field(static_cast<std::size_t>(width), '?');
  switch (descriptor) {
    case 'I':
      vorax::diag::renderInteger(field.data(), width, static_cast<std::int64_t>(bits));
      break;
    case 'F':
      vorax::diag::renderFixed(field.data(), width, precision, std::bit_cast<double>(bits));
      break;
    case 'G':
      vorax::diag::renderGeneral(field.data(), width, precision, std::bit_cast<double>(bits));
      break;
  }
  return field;
}

// Compares every "<descriptor>[<field>]" after the bit pattern of one line.
void compareLine(const std::string& line, Tally& tally) {
  // "R " or "I ", 16 hex digits, then the fields.
  ASSERT_GE(line.size(), 18U) << line;
  const std::uint64_t bits = std::strtoull(line.substr(2, 16).c_str(), nullptr, 16);
  std::size_t at = 18;
  int fieldsOnLine = 0;
  while (at < line.size()) {
    ASSERT_EQ(line[at], ' ') << line;
    const char descriptor = line[at + 1];
    ASSERT_TRUE(descriptor == 'I' || descriptor == 'F' || descriptor == 'G') << line;
    char* end = nullptr;
    const int width = static_cast<int>(std::strtol(line.c_str() + at + 2, &end, 10));
    int precision = 0;
    if (*end == '.') precision = static_cast<int>(std::strtol(end + 1, &end, 10));
    ASSERT_EQ(*end, '[') << line;
    const std::size_t open = static_cast<std::size_t>(end - line.c_str());
    ASSERT_LT(open + 1 + static_cast<std::size_t>(width), line.size()) << line;
    ASSERT_EQ(line[open + 1 + static_cast<std::size_t>(width)], ']') << line;
    const std::string expected = line.substr(open + 1, static_cast<std::size_t>(width));
    const std::string actual = render(descriptor, width, precision, bits);
    ++tally.fields;
    ++fieldsOnLine;
    if (actual != expected && ++tally.mismatches <= kReportedMismatches) {
      ADD_FAILURE() << line << "\n  " << line.substr(at + 1, open - at) << expected
                    << "] from gfortran, [" << actual << "] rendered";
    }
    at = open + 2 + static_cast<std::size_t>(width);
  }
  EXPECT_GT(fieldsOnLine, 0) << line;
  ++tally.lines;
}

TEST(RenderAgainstGfortran, EveryFieldMatches) {
  if (kFieldsProgram == nullptr) {
    GTEST_SKIP() << "gfortran was not found when the build was configured, so the program that "
                    "writes the reference fields was not built";
  }
  FILE* pipe = popen(kFieldsProgram, "r");
  ASSERT_NE(pipe, nullptr) << "cannot run " << kFieldsProgram;

  Tally tally;
  int announcedLines = -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("END ", 0) == 0) {
      announcedLines = std::atoi(line.c_str() + 4);
      break;
    }
    compareLine(line, tally);
  }
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << kFieldsProgram << " ended with status " << status;

  // The END line guards against a reference cut short, which would pass on too few values.
  EXPECT_EQ(tally.lines, announcedLines) << "the reference output is incomplete";
  EXPECT_EQ(tally.mismatches, 0) << tally.mismatches << " of " << tally.fields << " fields differ";
  std::printf("[ gfortran ] %d lines, %d fields compared, %d differ\n", tally.lines, tally.fields,
              tally.mismatches);
  RecordProperty("fields_compared", tally.fields);
}

}  // namespace
