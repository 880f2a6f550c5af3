// The command line under faults: hostile paths in a problem file, memory it cannot have, outputs
// that cannot be written, signals, closed or failing standard streams, and concurrent runs.
// Each case ends with one clear line, the documented exit status and no partial output.
#include <signal.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kTwo = "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], ";

std::string csvProblem(const std::string& table) {
  return kTwo + "\"nrtl\": {\"pairs_csv\": \"" + table + "\"}}";
}

// ---- CSV tables stay beneath the problem file's directory --------------------------------------

TEST(Faults, CsvTablePathsStayBeneathTheProblemsDirectory) {
  Scratch scratch;
  scratch.write("t.csv", "i,j,alpha\nA,B,0.25\n");
  fs::create_directory(scratch.path("sub"));
  fs::create_symlink("/etc/passwd", scratch.path("pw.csv"));
  fs::create_symlink("/etc", scratch.path("etc"));
  fs::create_symlink("loop2", scratch.path("loop1"));
  fs::create_symlink("loop1", scratch.path("loop2"));
  fs::create_symlink("t.csv", scratch.path("inside.csv"));
  const std::string outside = ": /nrtl/pairs_csv: the CSV table's path leads outside";
  const std::string link = ": /nrtl/pairs_csv: the CSV table's path has a symbolic link";
  struct Case {
    std::string table;
    std::string kernel;    // what the error holds with openat2; "" the table is read
    std::string fallback;  // the same without openat2 (component by component, no links)
  };
  const std::vector<Case> cases = {
      {"t.csv", "", ""},
      {"sub/../t.csv", "", ""},  // stays inside
      {"./sub/.././t.csv", "", ""},
      {"inside.csv", "", link},       // a link that stays inside: followed only by openat2
      {"pw.csv", outside, link},      // a symlinked file
      {"etc/passwd", outside, link},  // a symlinked folder
      {"loop1", link, link},          // a symlink loop
      {"../t.csv", outside, outside},
      {"sub/../../t.csv", outside, outside},
      {"/etc/passwd", outside, outside},
  };
  for (const Case& c : cases) {
    const std::string problem = scratch.write("p.json", csvProblem(c.table));
    for (const bool fallback : {false, true}) {
      if (fallback) setenv("VORAX_NO_OPENAT2", "1", 1);
      const Result r = vorax({"check", problem});
      unsetenv("VORAX_NO_OPENAT2");
      const std::string& expected = fallback ? c.fallback : c.kernel;
      const std::string where = c.table + (fallback ? " (component by component)" : "");
      if (expected.empty()) {
        EXPECT_EQ(r.status, 0) << where << ": " << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 2) << where;
      EXPECT_EQ(lines(r.err).size(), 1u) << where << ": " << r.err;
      EXPECT_EQ(r.err.rfind(problem + expected, 0), 0u) << where << ": " << r.err;
      // Nothing of the file the link leads to is quoted.
      EXPECT_EQ(r.err.find("root"), std::string::npos) << where << ": " << r.err;
    }
  }
}

}  // namespace
