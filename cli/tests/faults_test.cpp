// The command line under faults: hostile paths in a problem file, memory it cannot have, outputs
// that cannot be written, signals, closed or failing standard streams, and concurrent runs.
// Each case ends with one clear line, the documented exit status and no partial output.
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kTwo = "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], ";

std::string csvProblem(const std::string& table) {
  return kTwo + "\"nrtl\": {\"pairs_csv\": \"" + table + "\"}}";
}

// ---- Running vorax with its streams, limits and signals chosen
// -----------------------------------

// A run of vorax started in the source directory; `inChild` sets up the child (after standard
// output and error are captured, before vorax starts): closes a stream, sets a limit.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) {
    char outName[] = "/tmp/vorax_cli_faults_out_XXXXXX";
    char errName[] = "/tmp/vorax_cli_faults_err_XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    outName_ = outName;
    errName_ = errName;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(kSource.c_str()) != 0) _exit(127);
      const int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(outFd, 1);
      dup2(errFd, 2);
      close(in);
      close(outFd);
      close(errFd);
      if (inChild) inChild();
      std::vector<char*> argv;
      std::string program = VORAX_CLI_PROGRAM;
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(outFd);
    close(errFd);
  }
  ~Child() {
    if (pid_ > 0 && !waited_) wait();
    unlink(outName_.c_str());
    unlink(errName_.c_str());
  }
  pid_t pid() const { return pid_; }
  // Whether the run has ended (without waiting for it).
  bool ended() {
    waited_ = waited_ || waitpid(pid_, &status_, WNOHANG) == pid_;
    return waited_;
  }
  Result wait() {
    if (!waited_) waitpid(pid_, &status_, 0);
    waited_ = true;
    Result r;
    r.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    r.out = readFile(outName_);
    r.err = readFile(errName_);
    return r;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  int status_ = 0;
  std::string outName_;
  std::string errName_;
};

Result run(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) {
  return Child(args, inChild).wait();
}

void setLimit(int resource, rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  if (setrlimit(resource, &limit) != 0) _exit(127);
}

// The names in a folder, sorted; hidden ones too.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether a folder holds a temporary output of vorax (".NAME.vorax-PID-START-XXXXXX").
bool holdsTemporary(const std::string& folder) {
  for (const std::string& name : namesIn(folder)) {
    if (name.find(".vorax-") != std::string::npos && name != ".vorax-tables") return true;
  }
  return false;
}

// Every file of an output: its own bytes, or a folder's names and bytes.
std::string contentsOf(const std::string& path) {
  if (!fs::is_directory(path)) return readFile(path);
  std::string all;
  for (const std::string& name : namesIn(path)) all += name + "\n" + readFile(path + "/" + name);
  return all;
}

// A problem whose page is some megabytes: 300 components with one NRTL alpha per pair.
const std::string& largeProblem() {
  static const std::string path = [] {
    static TempProblem p(nrtlProblem(300));
    return p.path;
  }();
  return path;
}

const std::string kExample = "examples/alcohols_water.json";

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
  // The path's value starts at column 66 of csvProblem's one line.
  const std::string outside = ":1:66: /nrtl/pairs_csv: the CSV table's path leads outside";
  const std::string link = ":1:66: /nrtl/pairs_csv: the CSV table's path has a symbolic link";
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
      // Located at the table's name in the problem file.
      EXPECT_EQ(r.err.rfind(problem + ":1:", 0), 0u) << where << ": " << r.err;
      EXPECT_NE(r.err.find(expected), std::string::npos) << where << ": " << r.err;
      // Nothing of the file the link leads to is quoted.
      EXPECT_EQ(r.err.find("root"), std::string::npos) << where << ": " << r.err;
    }
  }
}

// ---- A memory estimate that holds -------------------------------------------------------------

// n components, `datasets` data sets and an empty NRTL section: the host arrays alone are
// Where the figure of a memory refusal begins: "need about 1.2 GiB" once the values are read,
// "need at least about 300 MiB" before; npos in a text that is none.
std::size_t needFigure(const std::string& refusal) {
  for (const std::string form : {" need about ", " need at least about "}) {
    if (const auto at = refusal.find(form); at != std::string::npos) return at + form.size();
  }
  return std::string::npos;
}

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
    // Only the sections read so far are counted here: the run needs at least that.
    EXPECT_EQ(r.err.rfind(
                  big.path + ": /datasets: 1000 components, 200 data sets need at least about ", 0),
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

TEST(Faults, ARunFitsInTheMemoryItsEstimateGives) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
  // Under an address-space limit of the estimate (with the rounding of its figure and the
  // program as it starts), the run and each output it writes fit.
  Scratch scratch;
  TempProblem problem(nrtlProblem(400));
  for (const std::vector<std::string>& output : std::vector<std::vector<std::string>>{
           {}, {"--json"}, {"--html", scratch.path("p.html")}, {"--csv", scratch.path("tables")}}) {
    std::vector<std::string> args = {"run", problem.path};
    args.insert(args.end(), output.begin(), output.end());
    // The figure of a refusal under --max-memory `allowed`, in bytes (0: not refused).
    const auto figureUnder = [&args](const std::string& allowed) {
      std::vector<std::string> asked = args;
      asked.insert(asked.end(), {"--max-memory", allowed});
      const std::string refusal = run(asked).err;
      const auto at = needFigure(refusal);
      if (at == std::string::npos) return 0.0;
      std::size_t used = 0;
      const double figure = std::stod(refusal.substr(at), &used);
      const std::string unit = refusal.substr(at + used, 4);
      EXPECT_TRUE(unit == " MiB" || unit == " GiB") << refusal;
      return figure * (unit == " MiB" ? 1 << 20 : 1 << 30);
    };
    // Before the values are read the figure is what reading them and the host arrays take;
    // allowed that, the run is refused (or not) for what it needs with the values given.
    const double toFill = figureUnder("1K");
    ASSERT_GT(toFill, 0);
    double figure = figureUnder(std::to_string(static_cast<std::uint64_t>(1.05 * toFill)));
    if (figure == 0) figure = toFill;
    const std::string unit = " bytes";
    // The limits are told as what they leave above the program as it starts (some MiB).
    const auto estimate = static_cast<rlim_t>(1.05 * figure + (16 << 20));
    const Result r = run(args, [estimate] { setLimit(RLIMIT_AS, estimate); });
    EXPECT_EQ(r.status, 0) << (output.empty() ? "text" : output[0]) << " in " << figure << unit
                           << ": " << r.err;
  }
#endif
}

TEST(Faults, ARunIsRefusedOnceItsValuesAreReadForWhatTheyNeed) {
  // Wilson, 300 components, every ordered pair given a = 20: ln A is 20 at both temperatures,
  // two warnings a pair. Before the values are read the need is the host arrays' (about 5 MiB)
  // and the program's; once they are, the warnings the report keeps (179,400 possible, about
  // 15 MiB) are counted too: allowed a tenth more than the first figure, the run is refused
  // for the second, in one line, before the host arrays take any memory.
  std::string pairs;
  for (int i = 1; i <= 300; ++i) {
    for (int j = 1; j <= 300; ++j) {
      if (i == j) continue;
      pairs += std::string(pairs.empty() ? "" : ", ") + "{\"pair\": [\"C" + std::to_string(i) +
               "\", \"C" + std::to_string(j) + "\"], \"a\": 20}";
    }
  }
  TempProblem problem(problemText(300, "\"wilson\": {\"pairs\": [" + pairs + "]}"));
  const auto refusal = [&](const std::string& allowed) {
    return run({"run", problem.path, "--max-memory", allowed}).err;
  };
  const std::string first = refusal("1K");
  // Before the values are read, what they and the host arrays need, which the run needs at least.
  ASSERT_NE(first.find(" need at least about "), std::string::npos) << first;
  const auto from = needFigure(first);
  ASSERT_EQ(first.substr(from + first.substr(from).find(' '), 5), " MiB ") << first;
  EXPECT_NE(first.find("of given values"), std::string::npos) << first;
  const double figure = std::stod(first.substr(from));
  const std::string allowed = std::to_string(static_cast<int>(figure * 1.1)) + "M";
  const Result second = run({"run", problem.path, "--max-memory", allowed});
  EXPECT_EQ(second.status, 2) << second.err;
  ASSERT_EQ(lines(second.err).size(), 1u) << second.err;
  EXPECT_NE(second.err.find(" for the report"), std::string::npos) << second.err;
  // The whole run's need, now that it is known.
  const auto again = second.err.find(" need about ");
  ASSERT_NE(again, std::string::npos) << second.err;
  EXPECT_GT(std::stod(second.err.substr(again + 12)), figure * 1.1) << second.err;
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

// ---- Standard streams ---------------------------------------------------------------------------

TEST(Faults, AFailedWriteOfStandardOutputIsToldForEveryCommand) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"},
                                             {"--help"},
                                             {"run", "--help"},
                                             {"check", kExample},
                                             {"check", "--json", kExample},
                                             {"run", kExample},
                                             {"run", "--json", kExample}}) {
    const Result r = run(args, [] {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
      close(full);
    });
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, "vorax: cannot write to standard output: No space left on device\n")
        << args[0];
  }
}

TEST(Faults, ClosedStandardStreamsAreNotTakenByFilesVoraxOpens) {
  Scratch scratch;
  const std::string trace = scratch.write("t.txt", "earlier trace\n");
  // Standard output closed: the trace file gets the trace lines, never the report.
  const Result closedOut =
      run({"run", "examples/water_hydrocarbons_tau.json", "--trace", trace}, [] { close(1); });
  EXPECT_EQ(closedOut.status, 0) << closedOut.err;
  const std::string traced = readFile(trace);
  EXPECT_EQ(lines(traced).size(), 20u) << traced;
  EXPECT_EQ(traced.find("problem:"), std::string::npos) << traced;
  // Standard error closed: a failing run's message goes nowhere, not over the trace file.
  scratch.write("t.txt", "earlier trace\n");
  const Result closedErr =
      run({"run", "--trace", trace, scratch.write("bad.json", "{\"components\": 1}")},
          [] { close(2); });
  EXPECT_EQ(closedErr.status, 2);
  EXPECT_EQ(readFile(trace), "earlier trace\n");
  // Standard input closed: a problem read from "-" is an empty input, not a file of vorax's.
  const Result closedIn = run({"check", "-"}, [] { close(0); });
  EXPECT_EQ(closedIn.status, 2);
  EXPECT_EQ(lines(closedIn.err).size(), 1u) << closedIn.err;
}

// A reader of the report that goes away (| head) does not fail the run: it is complete, and
// puts every output in place; its status is 141, or the run's own when that is not 0.
TEST(Faults, AReaderThatGoesAwayEndsTheRunQuietly) {
  struct Case {
    std::vector<std::string> options;
    int status;
    std::size_t errorLines;
  };
  const std::vector<Case> cases = {
      {{}, 141, 0},
      {{"--html", "p.html"}, 141, 0},
      {{"--json=r.json", "--trace", "t.txt", "--csv", "tables"}, 141, 0},
      {{"--json"}, 141, 0},
      // The conflict in pair (C1, C2) is a printed warning: --strict's reason and status stand.
      {{"--strict", "--html", "p.html"}, 1, 1},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    std::vector<std::string> args = {"run", "--full", largeProblem()};
    for (const std::string& o : c.options) {
      const bool named = o.rfind("--", 0) != 0;
      args.push_back(named                        ? scratch.path(o)
                     : o.rfind("--json=", 0) == 0 ? "--json=" + scratch.path(o.substr(7))
                                                  : o);
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Child child(args, [&] {
      dup2(pipeFds[1], 1);
      close(pipeFds[0]);
      close(pipeFds[1]);
    });
    close(pipeFds[1]);
    char head[100];
    ASSERT_GT(read(pipeFds[0], head, sizeof head), 0);  // as `| head -c 100`
    close(pipeFds[0]);
    const Result r = child.wait();
    const std::string where = c.options.empty() ? "no output" : c.options[0];
    EXPECT_EQ(r.status, c.status) << where;
    EXPECT_EQ(lines(r.err).size(), c.errorLines) << where << ": " << r.err;
    // The run itself was complete: its outputs are in place.
    for (const std::string& o : c.options) {
      if (o == "p.html") {
        EXPECT_NE(readFile(scratch.path(o)).find("</html>"), std::string::npos);
      }
      if (o == "--json=r.json") {
        EXPECT_TRUE(Json::accept(readFile(scratch.path("r.json"))));
      }
      if (o == "t.txt") {
        EXPECT_TRUE(fs::is_regular_file(scratch.path(o)));
      }
      if (o == "tables") {
        EXPECT_GT(namesIn(scratch.path(o)).size(), 1u);
      }
    }
    EXPECT_FALSE(holdsTemporary(scratch.path(""))) << where;
  }
}

// ---- Outputs ------------------------------------------------------------------------------------

TEST(Faults, OutputsThatCannotBeWrittenAreRefusedBeforeTheRun) {
  Scratch scratch;
  fs::create_directory(scratch.path("folder"));
  scratch.write("file.txt", "x");
  fs::create_directory(scratch.path("tables"));
  scratch.write("tables/notes.txt", "mine");
  // Markers vorax reads only as its own files: regular, not through a link, and small.
  const std::string marker = "/.vorax-tables";
  for (const std::string folder : {"zero", "fifo", "large", "linked"}) {
    fs::create_directory(scratch.path(folder));
  }
  fs::create_symlink("/dev/zero", scratch.path("zero") + marker);
  ASSERT_EQ(mkfifo((scratch.path("fifo") + marker).c_str(), 0600), 0);
  scratch.write("large" + marker, std::string(64 * 1024 + 1, '\n'));
  fs::create_symlink(scratch.write("list", "\n"), scratch.path("linked") + marker);
  const auto notMarked = [&](const std::string& folder) {
    return "the CSV folder " + scratch.path(folder) +
           ": it holds .vorax-tables, which vorax did not write; name a new folder, an empty one "
           "or one that vorax wrote before";
  };
  const std::string cannot = "vorax: cannot write ";
  struct Case {
    std::vector<std::string> option;
    std::string message;  // the line, after "vorax: cannot write "
  };
  const std::vector<Case> cases = {
      {{"--html", "/nonexistent/p.html"},
       "the HTML page /nonexistent/p.html: the folder /nonexistent: No such file or directory"},
      {{"--html", scratch.path("folder")},
       "the HTML page " + scratch.path("folder") + ": it is a folder"},
      {{"--trace", scratch.path("file.txt/t")},
       "the trace file " + scratch.path("file.txt/t") + ": " + scratch.path("file.txt") +
           " is not a folder"},
      {{"--csv", scratch.path("file.txt")},
       "the CSV folder " + scratch.path("file.txt") + ": it is not a folder"},
      {{"--csv", scratch.path("tables")},
       "the CSV folder " + scratch.path("tables") +
           ": it holds notes.txt, which vorax did not write; name a new folder, an empty one "
           "or one that vorax wrote before"},
      {{"--csv", scratch.path("zero")}, notMarked("zero")},
      {{"--csv", scratch.path("fifo")}, notMarked("fifo")},
      {{"--csv", scratch.path("large")}, notMarked("large")},
      {{"--csv", scratch.path("linked")}, notMarked("linked")},
  };
  for (const Case& c : cases) {
    // The problem file does not even exist: the output is refused before it is read.
    std::vector<std::string> args = {"run", scratch.path("missing.json")};
    args.insert(args.end(), c.option.begin(), c.option.end());
    // Within bounds should a marker be read without any (an endless one, a pipe that blocks).
    const Result r = run(args, [] {
      alarm(20);
#if !defined(__SANITIZE_ADDRESS__)
      setLimit(RLIMIT_AS, rlim_t{1} << 30);
#endif
    });
    EXPECT_EQ(r.status, 2) << c.option[1];
    EXPECT_EQ(r.err, cannot + c.message + "\n");
  }
  EXPECT_EQ(namesIn(scratch.path("tables")), std::vector<std::string>{"notes.txt"});
}

TEST(Faults, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  Scratch scratch;
  const std::string table = "i,j,alpha\nA,B,0.25\n";
  scratch.write("t.csv", table);
  const std::string problemText = csvProblem("t.csv");
  const std::string problem = scratch.write("p.json", problemText);
  fs::create_hard_link(problem, scratch.path("hard.json"));
  // A folder of tables an earlier run wrote, whose table the problem reads.
  const std::string tables = scratch.path("tables");
  fs::create_directory(tables);
  scratch.write("tables/.vorax-tables", "t.csv\n");
  scratch.write("tables/t.csv", table);
  const std::string fromTables = scratch.write("q.json", csvProblem("tables/t.csv"));
  // Read from standard input, from a folder of tables an earlier run wrote.
  const std::string plainText = kTwo + "\"nrtl\": {}}";
  fs::create_directory(scratch.path("in"));
  scratch.write("in/.vorax-tables", "plain.json\n");
  const std::string plain = scratch.write("in/plain.json", plainText);
  struct Case {
    std::vector<std::string> args;  // after "run"
    std::string reason;             // what the line says after the output's name
  };
  const std::string reads = "it is a file this run reads; name another file";
  const std::string onInput = "it is the file this run reads on standard input; name another file";
  const std::string readsAs = "it is the file this run reads as " + problem + "; name another file";
  const std::vector<Case> cases = {
      {{problem, "--html", problem}, reads},
      {{problem, "--trace", problem}, reads},
      {{problem, "--trace", scratch.path("./p.json")}, readsAs},
      {{problem, "--html", scratch.path("hard.json")}, readsAs},  // the same inode by another name
      {{problem, "--html", scratch.path("t.csv")}, reads},        // a CSV table the problem reads
      {{problem, "--csv", problem}, "it is not a folder"},
      {{fromTables, "--csv", tables}, "it holds t.csv, a file this run reads; name another folder"},
      {{"-", "--json=" + plain}, onInput},
      {{"-", "--html", plain}, onInput},
      {{"-", "--trace", plain}, onInput},
      {{"-", "--csv", scratch.path("in")},
       "it holds plain.json, the file this run reads on standard input; name another folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string where = c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : "");
    const Result r = run(args, [&] {
      const int in = open(plain.c_str(), O_RDONLY);
      dup2(in, 0);
      close(in);
    });
    EXPECT_EQ(r.status, 2) << where;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("vorax: cannot write ", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(": " + c.reason + "\n")) << where << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(problem), problemText);
    EXPECT_EQ(readFile(plain), plainText);
    EXPECT_EQ(readFile(scratch.path("t.csv")), table);
    EXPECT_EQ(namesIn(tables), (std::vector<std::string>{".vorax-tables", "t.csv"})) << where;
    EXPECT_EQ(readFile(scratch.path("tables/t.csv")), table);
  }
  const Result same =
      run({"run", problem, "--html", scratch.path("x"), "--trace", scratch.path("x")});
  EXPECT_EQ(same.status, 2);
}

TEST(Faults, ACsvFolderHoldsExactlyTheLatestRunsTables) {
  Scratch scratch;
  const std::string dir = scratch.path("tables");
  const Result first = run({"run", kExample, "--csv", dir});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> many = namesIn(dir);
  ASSERT_GT(many.size(), 2u);
  EXPECT_EQ(many.front(), ".vorax-tables");  // the marker of what vorax wrote
  // A problem of one routine: the earlier run's other tables are gone.
  const Result second = run({"run", kExample, "--routine", "GM15", "--csv", dir});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{
                              ".vorax-tables", "VORAX_GM15_NRTL_parameters.csv", "problem.json"}));
  EXPECT_EQ(readFile(dir + "/.vorax-tables"), "VORAX_GM15_NRTL_parameters.csv\nproblem.json\n");
  // A run that fails leaves them as they were.
  const std::string before = readFile(dir + "/VORAX_GM15_NRTL_parameters.csv");
  const Result failed = run({"run", kExample, "--routine", "GM99", "--csv", dir});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{
                              ".vorax-tables", "VORAX_GM15_NRTL_parameters.csv", "problem.json"}));
  EXPECT_EQ(readFile(dir + "/VORAX_GM15_NRTL_parameters.csv"), before);
  EXPECT_FALSE(holdsTemporary(scratch.path("")));
}

TEST(Faults, TwoRunsWritingOnePageLeaveOneWholePage) {
  Scratch scratch;
  const std::string page = scratch.path("p.html");
  TempProblem small(nrtlProblem(40));
  // Each run's own page, written alone.
  std::vector<std::string> whole;
  for (const std::string& problem : {largeProblem(), small.path}) {
    ASSERT_EQ(run({"run", problem, "--html", page}).status, 0);
    whole.push_back(readFile(page));
  }
  for (int attempt = 0; attempt < 6; ++attempt) {
    Child a({"run", largeProblem(), "--html", page});
    Child b({"run", small.path, "--html", page});
    EXPECT_EQ(a.wait().status, 0);
    EXPECT_EQ(b.wait().status, 0);
    const std::string now = readFile(page);
    EXPECT_TRUE(now == whole[0] || now == whole[1])
        << "attempt " << attempt << ": " << now.size() << " bytes";
  }
  EXPECT_FALSE(holdsTemporary(scratch.path("")));
}

// Starts a run and sends `signal` once a temporary output in `folder` holds `bytes` or more;
// returns how the run ended.
Result interrupted(const std::vector<std::string>& args, const std::string& folder, int signal,
                   std::uintmax_t bytes) {
  Child child(args);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    bool begun = false;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      const std::string name = e.path().string();
      begun = begun || (name.find(".vorax-") != std::string::npos &&
                        name.find(".vorax-tables") == std::string::npos && e.is_regular_file() &&
                        e.file_size() >= bytes);
    }
    if (begun || std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child.pid(), signal);
  return child.wait();
}

TEST(Faults, SignalsRemoveTheOutputsInProgress) {
  struct Case {
    int signal;
    int status;
    std::string option;
  };
  for (const Case& c : std::vector<Case>{{SIGINT, 130, "--html"},
                                         {SIGTERM, 143, "--html"},
                                         {SIGINT, 130, "--csv"},
                                         {SIGHUP, 129, "--html"},
                                         {SIGTERM, 143, "--trace"}}) {
    Scratch scratch;
    const std::string target = scratch.path("out");
    if (c.option == "--csv") {
      fs::create_directory(target);
    } else {
      scratch.write("out", "earlier\n");
    }
    // The page and the tables once their first bytes exist; the trace file (which this
    // problem leaves empty) once it is made, before the routines run.
    const Result r = interrupted({"run", largeProblem(), c.option, target}, scratch.path(""),
                                 c.signal, c.option == "--trace" ? 0 : 1);
    EXPECT_EQ(r.status, c.status) << c.option << ": " << r.err;
    EXPECT_FALSE(holdsTemporary(scratch.path(""))) << c.option;
    if (c.option == "--csv") {
      EXPECT_TRUE(namesIn(target).empty());
    } else {
      EXPECT_EQ(readFile(target), "earlier\n") << c.option;
    }
  }
}

// A stop signal at any moment, also as the tables are swapped in and the earlier ones removed:
// a run that it ended (143) has put no output in place, one that ended with 0 has put all.
TEST(Faults, AStopSignalLeavesTheEarlierOutputsOrTheNewOnesWhole) {
  Scratch scratch;
  const std::string tables = scratch.path("tables");
  const std::string page = scratch.path("p.html");
  // Two runs that write different tables and pages: every routine's, and one routine's.
  const std::vector<std::string> every = {"run",    kExample, "--csv-every-pair", "--csv", tables,
                                          "--html", page};
  std::vector<std::string> one = every;
  one.insert(one.end(), {"--routine", "GM15"});
  std::vector<std::string> written[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(run(k == 0 ? one : every).status, 0);
    written[k] = {contentsOf(tables), readFile(page)};
  }
  ASSERT_NE(written[0], written[1]);
  // Every run replaces what the one before wrote; the signal comes as the tables are swapped
  // in (once the folder is another) or after a delay that varies from run to run.
  for (int attempt = 0; attempt < 24; ++attempt) {
    const int k = attempt % 2;  // what this run writes; the one before wrote the other
    struct stat before {};
    ASSERT_EQ(stat(tables.c_str(), &before), 0);
    Child child(k == 0 ? one : every);
    if (attempt % 3 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(1500 * attempt));
    } else {
      for (struct stat now = before; !child.ended();) {
        if (stat(tables.c_str(), &now) == 0 && now.st_ino != before.st_ino) break;
      }
    }
    if (!child.ended()) kill(child.pid(), SIGTERM);
    const Result r = child.wait();
    const std::vector<std::string> now = {contentsOf(tables), readFile(page)};
    EXPECT_TRUE(r.status == 0 || r.status == 143) << "attempt " << attempt << ": " << r.err;
    EXPECT_TRUE(now == written[r.status == 0 ? k : 1 - k])
        << "attempt " << attempt << ", status " << r.status << ": the tables and page are "
        << (now == written[k]       ? "the new ones"
            : now == written[1 - k] ? "the earlier ones"
                                    : "a mix");
    EXPECT_FALSE(holdsTemporary(scratch.path(""))) << "attempt " << attempt;
    if (r.status != 0) {
      ASSERT_EQ(run(k == 0 ? one : every).status, 0);  // what the next run replaces
    }
  }
}

// A run that is killed (SIGKILL, the OOM killer) leaves its temporary; the next run writing the
// same target removes it, and says so. A temporary whose writer is still at work, and one of
// another target, are left.
TEST(Faults, TemporariesOfAKilledRunAreRemovedByTheNextRunWritingTheSameTarget) {
  struct Case {
    std::string option;
    std::string what;
  };
  for (const Case& c : std::vector<Case>{{"--html", "the HTML page"},
                                         {"--json=", "the JSON document"},
                                         {"--trace", "the trace file"},
                                         {"--csv", "the CSV folder"}}) {
    Scratch scratch;
    const std::string target = scratch.path("out");
    const bool folder = c.option == "--csv";
    const auto with = [&](const std::string& problem) {
      std::vector<std::string> args = {"run", problem};
      if (c.option == "--json=") {
        args.push_back(c.option + target);
      } else {
        args.insert(args.end(), {c.option, target});
      }
      return args;
    };
    // Killed once its temporary holds something (the trace file, which this problem leaves
    // empty, once it is made).
    const Result killed =
        interrupted(with(largeProblem()), scratch.path(""), SIGKILL, c.option == "--trace" ? 0 : 1);
    EXPECT_EQ(killed.status, 128 + SIGKILL) << c.option;
    ASSERT_TRUE(holdsTemporary(scratch.path(""))) << c.option;
    // A writer still at work holds a lock on its temporary, also where its process id and
    // start (the name's PID-START) do not show it running: in another pid namespace.
    const std::string liveName = ".out.vorax-" + std::to_string(getpid()) + "-1-Live01";
    const std::string otherName = ".other.vorax-1-1-Gone01";
    const std::string live = scratch.path(liveName);
    const std::string other = scratch.path(otherName);
    if (folder) {
      fs::create_directory(live);
      fs::create_directory(other);
    } else {
      scratch.write(liveName, "");
      scratch.write(otherName, "");
    }
    const int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::string removed = "vorax: note: removed 1 temporary of " + c.what + " " + target +
                                " left by a run that did not finish\n";
    const Result r = run(with(kExample));
    EXPECT_EQ(r.status, 0) << c.option << ": " << r.err;
    EXPECT_EQ(r.err, removed);
    EXPECT_EQ(namesIn(scratch.path("")), (std::vector<std::string>{otherName, liveName, "out"}))
        << c.option;
    // Its writer gone, the lock is let go: the next run removes that one too.
    close(held);
    EXPECT_EQ(run(with(kExample)).err, removed) << c.option;
    EXPECT_EQ(namesIn(scratch.path("")), (std::vector<std::string>{otherName, "out"})) << c.option;
    EXPECT_EQ(run(with(kExample)).err, "") << c.option;
  }
}

TEST(Faults, AFileSizeLimitIsAFailedWriteWithItsReason) {
  Scratch scratch;
  const std::string page = scratch.write("p.html", "earlier page\n");
  const Result r =
      run({"run", largeProblem(), "--html", page}, [] { setLimit(RLIMIT_FSIZE, 1 << 20); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "vorax: cannot write the HTML page " + page + ": File too large\n");
  EXPECT_EQ(r.out, "");  // a failed output leaves standard output untouched
  EXPECT_EQ(readFile(page), "earlier page\n");
  EXPECT_FALSE(holdsTemporary(scratch.path("")));
}

// The page, the JSON document and the tables are written at the same time; when several cannot
// be, the run says what it says of the first of them, whose earlier outputs all stay.
TEST(Faults, OutputsWrittenTogetherFailAsTheFirstOfThem) {
  Scratch scratch;
  const std::string page = scratch.write("p.html", "earlier page\n");
  const std::string json = scratch.write("r.json", "earlier document\n");
  const std::string tables = scratch.path("tables");
  const std::string tooLarge = ": File too large\n";
  struct Case {
    std::vector<std::string> outputs;  // each larger than the limit
    std::string message;
  };
  for (const Case& c :
       std::vector<Case>{{{"--csv", tables, "--json=" + json, "--html", page},
                          "vorax: cannot write the HTML page " + page + tooLarge},
                         {{"--csv", tables, "--json=" + json},
                          "vorax: cannot write the JSON document " + json + tooLarge},
                         {{"--csv", tables},
                          "vorax: --csv: cannot write " + tables +
                              "/VORAX_GM15_NRTL_parameters.csv" + tooLarge}}) {
    std::vector<std::string> args = {"run", largeProblem()};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const Result r = run(args, [] { setLimit(RLIMIT_FSIZE, 1 << 20); });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(page), "earlier page\n");
    EXPECT_EQ(readFile(json), "earlier document\n");
    EXPECT_FALSE(fs::exists(tables));
    EXPECT_FALSE(holdsTemporary(scratch.path("")));
  }
}

TEST(Faults, AFullDiskLeavesNoPartOfAnOutput) {
  Scratch scratch;
  const std::string disk = scratch.path("disk");
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "this test may not mount a small tmpfs (" << std::strerror(errno) << ")";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{disk};
  struct Case {
    std::string option;
    std::string target;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"--html", disk + "/p.html",
            "vorax: cannot write the HTML page " + disk + "/p.html: No space left on device\n"},
           {"--csv", disk + "/tables", "No space left on device\n"},
           {"--trace", disk + "/t.txt",
            "vorax: cannot write the trace file " + disk + "/t.txt: No space left on device\n"}}) {
    std::vector<std::string> args = {"run", largeProblem(), c.option, c.target};
    if (c.option == "--trace") {
      // A trace larger than the disk: every pair of a tau problem.
      args = {"run", "examples/water_hydrocarbons_tau.json", c.option, c.target};
      scratch.write("disk/filler", std::string(64 * 1024, 'x'));
    }
    const Result r = run(args);
    if (c.option == "--trace") fs::remove(disk + "/filler");
    EXPECT_EQ(r.status, 2) << c.option;
    EXPECT_TRUE(r.err.ends_with(c.message)) << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(namesIn(disk).empty()) << c.option;
  }
}

TEST(Faults, OutOfMemoryWithEveryOutputIsOneLineAndLeavesNone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
  // 1000 components: the problem is read in 100 MiB of address space, the run does not fit.
  // --max-memory lifts the estimate, which would refuse it before it starts.
  Scratch scratch;
  TempProblem problem(nrtlProblem(1000));
  const Result r =
      run({"run", "--max-memory", "1T", problem.path, "--json", "--html", scratch.path("p.html"),
           "--csv", scratch.path("tables"), "--trace", scratch.path("t.txt")},
          [] { setLimit(RLIMIT_AS, 100u << 20); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "vorax: out of memory: this problem needs more memory than this process may use\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(namesIn(scratch.path("")).empty());
#endif
}

// The JSON document, the CSV tables and the page are written as they are made: under a limit of
// 120 MiB of address space, where a 400-component run and its text report fit, so do they, each
// alone and all at once.
TEST(Faults, OutputsAreWrittenAsTheyAreMade) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
  Scratch scratch;
  TempProblem problem(nrtlProblem(400));
  const std::vector<std::string> args = {"run", "--max-memory", "1T", problem.path};
  const auto limited = [] { setLimit(RLIMIT_AS, 120u << 20); };
  ASSERT_EQ(run(args, limited).status, 0);
  for (const std::vector<std::string>& output : std::vector<std::vector<std::string>>{
           {"--json"},
           {"--json=" + scratch.path("report.json")},
           {"--csv", scratch.path("tables")},
           {"--html", scratch.path("page.html")},
           {"--json=" + scratch.path("report.json"), "--csv", scratch.path("tables"), "--html",
            scratch.path("page.html")}}) {
    std::vector<std::string> withOutput = args;
    withOutput.insert(withOutput.end(), output.begin(), output.end());
    const Result r = run(withOutput, limited);
    EXPECT_EQ(r.status, 0) << output[0] << ": " << r.err;
  }
#endif
}

// Written at the same time, the outputs are what each is written alone, though all read the
// same packed warnings: a conflict in every pair of 300 components, 44,850 warnings whose
// records and explanations fill many blocks.
TEST(Faults, OutputsWrittenTogetherAreThoseWrittenAlone) {
  std::string text = "{\"components\": [";
  for (int i = 1; i <= 300; ++i) {
    text += (i > 1 ? ", " : "") + std::string("{\"id\": \"C") + std::to_string(i) + "\"}";
  }
  text += "], \"nrtl\": {\"pairs\": [";
  for (int i = 1; i <= 300; ++i) {
    for (int j = i + 1; j <= 300; ++j) {
      const std::string a = "\"C" + std::to_string(i) + "\"";
      const std::string b = "\"C" + std::to_string(j) + "\"";
      text += (text.back() == '[' ? "" : ", ") + std::string("{\"pair\": [") + a + ", " + b +
              "], \"alpha\": 0.25}, {\"pair\": [" + b + ", " + a + "], \"alpha\": 0.35}";
    }
  }
  TempProblem problem(text + "]}}");
  Scratch scratch;
  const std::string page = scratch.path("p.html");
  const std::string json = scratch.path("r.json");
  const std::string tables = scratch.path("tables");
  struct Output {
    std::vector<std::string> options;
    std::string path;
    std::string alone;  // what it holds written alone
  };
  std::vector<Output> outputs = {{{"--html", page}, page, ""},
                                 {{"--json=" + json}, json, ""},
                                 {{"--csv", tables}, tables, ""}};
  std::vector<std::string> together = {"run", problem.path};
  for (Output& o : outputs) {
    std::vector<std::string> args = {"run", problem.path};
    args.insert(args.end(), o.options.begin(), o.options.end());
    ASSERT_EQ(run(args).status, 0) << o.options[0];
    o.alone = contentsOf(o.path);
    fs::remove_all(o.path);
    together.insert(together.end(), o.options.begin(), o.options.end());
  }
  const Result r = run(together);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Output& o : outputs) EXPECT_EQ(contentsOf(o.path), o.alone) << o.options[0];
  // The same text as with the tables alone, and every warning in the document.
  EXPECT_EQ(r.out, run({"run", problem.path, "--csv", tables}).out);
  EXPECT_EQ(Json::parse(outputs[1].alone)["routines"][0]["warnings"].size(), 44850u);
}

}  // namespace
