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

// ---- A memory estimate that holds -------------------------------------------------------------

// n components, `datasets` data sets and an empty NRTL section: the host arrays alone are
// 8 values x n x n x datasets reals.
std::string emptyNrtl(int n, int datasets) {
  return problemText(n, "\"datasets\": " + std::to_string(datasets) + ", \"nrtl\": {}");
}

TEST(Faults, AProblemThatCannotFitIsRefusedBeforeAnythingLargeIsAllocated) {
  // 1000 components and 200 data sets: 12.8 GB of host arrays, and as much again for the copy
  // a routine's report compares. Refused at once, also where the address space would not even
  // hold the host arrays (an allocation would end in "out of memory" instead).
  TempProblem big(emptyNrtl(1000, 200));
#if defined(__SANITIZE_ADDRESS__)
  const std::uint64_t addressSpace = 0;  // AddressSanitizer reserves more than any such limit
#else
  const std::uint64_t addressSpace = std::uint64_t{2} << 30;
#endif
  for (const std::string command : {"check", "run"}) {
    const auto start = std::chrono::steady_clock::now();
    const Result r = vorax({command, big.path}, "/dev/null", addressSpace);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 2) << command << ": " << r.err;
    ASSERT_EQ(lines(r.err).size(), 1u) << command << ": " << r.err;
    EXPECT_EQ(r.err.rfind(big.path + ": /datasets: 1000 components, 200 data sets need about ", 0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("GiB of host arrays"), std::string::npos) << r.err;
    if (addressSpace > 0) {
      EXPECT_NE(r.err.find("; the address-space limit (ulimit -v) leaves "), std::string::npos)
          << r.err;
    }
    EXPECT_LT(seconds, 5) << command;
  }
}

TEST(Faults, TheMemoryLimitIsTheTightestOfWhatTheProcessMayHave) {
  // 200 components, 10 data sets: 25.6 MB of host arrays.
  TempProblem problem(emptyNrtl(200, 10));
  Scratch scratch;
  struct Case {
    std::string cgroup;     // the control group's memory.max ("": none)
    std::string maxMemory;  // --max-memory ("": none)
    std::string refusal;    // in the one line; "" the run goes ahead
  };
  const std::vector<Case> cases = {
      {"max", "", ""},
      {"67108864", "", "the control group's memory limit is 64 MiB (--max-memory changes"},
      {"17179869184", "", ""},
      {"67108864", "8G", ""},  // --max-memory replaces the limits
      {"max", "32M", "--max-memory allows 32 MiB\n"},
  };
  for (const Case& c : cases) {
    setenv("VORAX_CGROUP_MEMORY_MAX", scratch.write("memory.max", c.cgroup + "\n").c_str(), 1);
    for (const std::string command : {"check", "run"}) {
      std::vector<std::string> args = {command, problem.path};
      if (!c.maxMemory.empty()) args.insert(args.end(), {"--max-memory", c.maxMemory});
      const Result r = vorax(args);
      const std::string where = command + " with memory.max " + c.cgroup + " " + c.maxMemory;
      if (c.refusal.empty()) {
        EXPECT_EQ(r.status, 0) << where << ": " << r.err;
      } else {
        EXPECT_EQ(r.status, 2) << where;
        EXPECT_EQ(lines(r.err).size(), 1u) << where << ": " << r.err;
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << where << ": " << r.err;
      }
    }
  }
  unsetenv("VORAX_CGROUP_MEMORY_MAX");
  const Result bad = vorax({"check", problem.path, "--max-memory", "lots"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--max-memory"), std::string::npos) << bad.err;
}

}  // namespace
