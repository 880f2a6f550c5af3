// The memory a run is estimated to need: each term against figures worked out by hand from what
// the run keeps, and the estimate held against the peak a real run reaches.
#include "core/memory.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/table.hpp"
#include "reading/load.hpp"

namespace vorax::cli {
namespace {

constexpr double kProgram = 64.0 * 1024 * 1024;

std::vector<const RoutineSpec*> routines(std::initializer_list<const char*> names) {
  std::vector<const RoutineSpec*> found;
  for (const char* name : names) found.push_back(findRoutine(name));
  return found;
}

TEST(MemoryEstimate, EachTermFollowsWhatTheRunKeeps) {
  // Per table cell 9 bytes (category byte, value after) and 12 more (column, value before) for
  // a cell the routine may change; 768 a row, 64 a column; 4 KiB a warning up to a thousand,
  // 64 bytes each after; while a routine runs, its copy, two bits a cell of its arrays, the
  // largest table's values before once more, 32 bytes a warning.
  struct Case {
    const char* what;
    std::vector<const RoutineSpec*> routines;
    Dims dims;
    RunOutputs outputs;
    double given;  // the cells the file gives of each array it may fill; < 0: not read yet
    MemoryNeed need;
  };
  const std::vector<Case> cases = {
      // NRTL, 10 components: 8 values a pair, 100 pairs: 6400 bytes. Given: those, 4 bytes a
      // pair, one bit a cell. Two grids of alpha and value 4: 200 cells, one side of 45 pairs
      // each may change, 20 rows, 20 columns: 1800 + 1080 + 15360 + 1280; 90 warnings. Copy of
      // values 3 and 4: 1600; marks 200; one grid's 45 values before 540; 90 pairs 2880.
      {"nrtl",
       routines({"GM15"}),
       {.n = 10},
       {},
       -1,
       {.program = kProgram,
        .hostArrays = 6400,
        .givenValues = 6800,
        .largestGiven = 6400,
        .givenMarks = 100,
        .report = 19520 + 90 * 4096.0,
        .working = 1600 + 200 + 540 + 2880}},
      // The same once the file is read, two pair vectors given (16 cells): at most 16 cells
      // change, the values after are held in 16 bytes a given or changed cell, and a warning
      // needs two given values: 200 + 512 + 192 + 15360 + 1280 and 8 warnings; one grid's 16
      // values before.
      {"nrtl, two pair vectors given",
       routines({"GM15"}),
       {.n = 10},
       {},
       16,
       {.program = kProgram,
        .hostArrays = 6400,
        .givenValues = 6800,
        .largestGiven = 6400,
        .givenMarks = 100,
        .report = 17544 + 8 * 4096.0,
        .working = 1600 + 200 + 192 + 8 * 32}},
      // 40 components: 780 pairs, 1560 warnings, the last 560 of them at 64 bytes. Grids: 3200
      // cells, 1560 may change, 80 rows and columns.
      {"nrtl, warnings beyond the first thousand",
       routines({"GM15"}),
       {.n = 40},
       {},
       -1,
       {.program = kProgram,
        .hostArrays = 102400,
        .givenValues = 102400 + 6400,
        .largestGiven = 102400,
        .givenMarks = 1600,
        .report = 28800 + 18720 + 61440 + 5120 + 1000 * 4096.0 + 560 * 64.0,
        .working = 25600 + 3200 + 780 * 12 + 1560 * 32}},
      // Wilson, 10 components, 2 data sets, with the page. Parameters (7 a pair, read, not
      // shown): 11200 bytes, given with 4 bytes a pair; coefficient orders 1600 (every cell off
      // the diagonal may change: 2 grids of 90), flags 160 (2 component tables of 10 rows, one
      // column each). Warnings: 4 a pair and 1 a data set: 362. The page holds the flags' 20
      // cells as values, and every warning.
      {"wilson, two data sets, page",
       routines({"GM03I"}),
       {.n = 10, .nset = 2},
       {.html = true},
       -1,
       {.program = kProgram,
        .hostArrays = 12960,
        .givenValues = 12000,
        .largestGiven = 11200,
        .givenMarks = 175,
        .report = (1800 + 2160 + 15360 + 1280) + (180 + 240 + 15360 + 128) + 362 * 4096.0,
        .working = 1760 + 405 + 1080 + 362 * 32,
        .outputs = 20 * 256 + 362 * 4096.0}},
  };
  for (const Case& c : cases) {
    GivenCount given;
    if (c.given >= 0) given = [&c](const RoutineSpec&, const ArraySpec&) { return c.given; };
    const MemoryNeed got = estimateMemory(c.dims, c.routines, c.outputs, false, given);
    EXPECT_DOUBLE_EQ(got.program, c.need.program) << c.what;
    EXPECT_DOUBLE_EQ(got.hostArrays, c.need.hostArrays) << c.what;
    EXPECT_DOUBLE_EQ(got.givenValues, c.need.givenValues) << c.what;
    EXPECT_DOUBLE_EQ(got.largestGiven, c.need.largestGiven) << c.what;
    EXPECT_DOUBLE_EQ(got.givenMarks, c.need.givenMarks) << c.what;
    EXPECT_DOUBLE_EQ(got.report, c.need.report) << c.what;
    EXPECT_DOUBLE_EQ(got.working, c.need.working) << c.what;
    EXPECT_DOUBLE_EQ(got.outputs, c.need.outputs) << c.what;
  }
}

TEST(MemoryEstimate, ThePeakIsTheLargestOfReadingFillingTheHostAndRunning) {
  // Program 10, marks 1 throughout; host arrays 100 once placed.
  struct Case {
    const char* when;
    double givenValues, largestGiven, report, working, outputs;
    double total;
  };
  const std::vector<Case> cases = {
      {"reading the file", 300, 40, 20, 5, 8, 10 + 1 + 300},
      {"a source's values copied into its array", 50, 40, 20, 5, 8, 10 + 1 + 100 + 40},
      {"a routine running", 50, 40, 20, 30, 8, 10 + 1 + 100 + 20 + 30},
      {"the outputs written", 50, 40, 20, 30, 60, 10 + 1 + 100 + 20 + 60},
  };
  for (const Case& c : cases) {
    const MemoryNeed need{.program = 10,
                          .hostArrays = 100,
                          .givenValues = c.givenValues,
                          .largestGiven = c.largestGiven,
                          .givenMarks = 1,
                          .report = c.report,
                          .working = c.working,
                          .outputs = c.outputs};
    EXPECT_DOUBLE_EQ(need.total(), c.total) << c.when;
    // Before the values are read, what the run needs beyond filling the host is not counted.
    EXPECT_DOUBLE_EQ(need.toFill().total(), 10 + 1 + std::max(c.givenValues, 100 + c.largestGiven))
        << c.when;
  }
}

TEST(MemoryEstimate, TraceLinesCountOnlyWhenTheHostAsksForThem) {
  // The tau routine writes two lines a pair: 45 pairs of 10 components, 232 bytes a line.
  const auto tau = routines({"AGTAUIJ"});
  const MemoryNeed quiet = estimateMemory({.n = 10}, tau, {});
  const MemoryNeed traced = estimateMemory({.n = 10}, tau, {}, true);
  EXPECT_DOUBLE_EQ(traced.report - quiet.report, 90 * 232.0);
}

TEST(MemoryEstimate, TheNotesKeptCountFromTheReadingToTheOutputs) {
  // A packed note is 28 bytes: the entry's code and the cell (4 each), routine, array, value
  // and form (1 each), two reals; the deque that holds them adds 32 bytes a block of 512; its
  // line and column 16 more. A million of them, and 5000 bytes of notes kept whole:
  // 28e6 * (1 + 1 / 16) + 16e6 + 5000, 44 MiB.
  const auto nrtl = routines({"GM15"});
  const MemoryNeed none = estimateMemory({.n = 10}, nrtl, {});
  const MemoryNeed kept =
      estimateMemory({.n = 10}, nrtl, {}, false, {}, {.packed = 1e6, .wholeBytes = 5000});
  EXPECT_DOUBLE_EQ(none.notes, 0);
  EXPECT_DOUBLE_EQ(kept.notes, 28e6 * 17 / 16 + 16e6 + 5000);
  EXPECT_DOUBLE_EQ(kept.total() - none.total(), kept.notes);
  // They are held while the file is read, while the host is filled and while the routines run.
  EXPECT_DOUBLE_EQ(kept.toFill().total() - none.toFill().total(), kept.notes);
  const std::string refusal =
      memoryRefusal({.n = 10}, kept, {.bytes = 1e6, .before = "the limit is", .after = ""}, true);
  EXPECT_NE(refusal.find(", 44 MiB of notes); the limit is"), std::string::npos) << refusal;
}

// ---- Real runs under the estimate ---------------------------------------------------------

// A generated problem in a file of its own.
struct Generated {
  std::string path;
  Generated(const std::string& script, const std::string& args) {
    char name[] = "/tmp/vorax_memory_test_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    path = name;
    const std::string command = "python3 " + std::string(VORAX_SOURCE_DIR) + "/bench/problems/" +
                                script + " " + args + " > " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  ~Generated() { std::remove(path.c_str()); }
};

// The peak resident size of the program run with `args`, in bytes, and its exit status.
std::pair<double, int> peakOf(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string program = VORAX_CLI_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {static_cast<double>(usage.ru_maxrss) * 1024,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A routine named more than once runs more than once, and each run keeps its report: the
// reader's check counts every run. Forty runs of NRTL over 300 components, every pair given,
// need far more than twice what one run needs; a limit of twice one run's figure refuses them.
TEST(MemoryEstimate, EveryRunOfARoutineIsCounted) {
  const Generated problem("generate.py", "300 --conflicts 0.5");
  std::FILE* in = std::fopen(problem.path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string text;
  for (int c; (c = std::fgetc(in)) != EOF;) text += static_cast<char>(c);
  std::fclose(in);
  ASSERT_EQ(text.front(), '{');
  auto naming = [&text](int runs) {
    std::string list = "{\"routines\": [";
    for (int k = 0; k < runs; ++k) list += std::string(k > 0 ? ", " : "") + "\"GM15\"";
    return list + "], " + text.substr(1);
  };
  const LoadResult once = parseProblem(naming(1), "once.json");
  ASSERT_TRUE(once.ok);
  const Problem& p = once.problem;
  const GivenCount given = [&p](const RoutineSpec& r, const ArraySpec& a) {
    const auto found = p.values.find(sourceKey(r, a));
    return found == p.values.end() ? 0.0 : static_cast<double>(found->second.count);
  };
  const double oneRun = estimateMemory(p.dims(), p.routines, {}, false, given).total();
  ReadOptions limited;
  limited.maxMemory = static_cast<std::uint64_t>(2 * oneRun);
  EXPECT_TRUE(parseProblem(naming(1), "once.json", limited).ok);
  const LoadResult forty = parseProblem(naming(40), "forty.json", limited);
  ASSERT_FALSE(forty.ok);
  ASSERT_FALSE(forty.errors.empty());
  EXPECT_NE(forty.errors.front().message.find("for the report"), std::string::npos)
      << forty.errors.front().message;
  // Its notes are counted too: those past the first 20 of each of its two kinds (a conflict,
  // a side taken as not given), packed. A limit below what one run and those need refuses the
  // run, and says so.
  const double packed = static_cast<double>(p.moreNotes.packed.size());
  ASSERT_EQ(packed, static_cast<double>(p.noteCount() - 40));
  limited.maxMemory = static_cast<std::uint64_t>(oneRun + packed * 44 / 2);
  const LoadResult noted = parseProblem(naming(1), "once.json", limited);
  ASSERT_FALSE(noted.ok);
  EXPECT_NE(noted.errors.front().message.find(" of notes); "), std::string::npos)
      << noted.errors.front().message;
}

TEST(MemoryEstimate, ARealRunPeaksUnderItsEstimate) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory is no part of what the run keeps";
#endif
  // Problems where the host arrays and the report, not the program, make up most of the figure:
  // seven pair routines with a few pairs given, and NRTL with every pair given and half of them
  // in conflict; each with every output.
  const std::vector<std::pair<std::string, std::string>> problems = {
      {"generate_sparse.py", "300"}, {"generate.py", "300 --conflicts 0.5"}};
  for (const auto& [script, args] : problems) {
    const Generated problem(script, args);
    const LoadResult loaded = loadProblemFile(problem.path);
    ASSERT_TRUE(loaded.ok) << script;
    const Problem& p = loaded.problem;
    // As the reader makes it once the values are read: for the cells the file gives.
    const GivenCount given = [&p](const RoutineSpec& r, const ArraySpec& a) {
      const auto found = p.values.find(sourceKey(r, a));
      return found == p.values.end() ? 0.0 : static_cast<double>(found->second.count);
    };
    // And the notes the reading kept past the first few of each kind.
    KeptNotes notes{.packed = static_cast<double>(p.moreNotes.packed.size())};
    for (const Diagnostic& d : p.moreNotes.whole) notes.wholeBytes += sizeof d + d.message.size();
    const double estimate =
        estimateMemory(p.dims(), p.routines, {.json = true, .html = true, .csv = true}, false,
                       given, notes)
            .total();
    char dir[] = "/tmp/vorax_memory_test_out_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out = dir;
    const auto [peak, status] = peakOf({"run", problem.path, "--json=" + out + "/r.json", "--csv",
                                        out + "/tables", "--html", out + "/r.html"});
    EXPECT_EQ(status, 0) << script << " " << args;
    EXPECT_LT(peak, estimate) << script << " " << args << ": peak " << peak / (1 << 20)
                              << " MiB, estimate " << estimate / (1 << 20) << " MiB";
    EXPECT_EQ(std::system(("rm -rf " + out).c_str()), 0);
  }
}

}  // namespace
}  // namespace vorax::cli
