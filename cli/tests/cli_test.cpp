// End-to-end tests of the vorax command line. Each test runs the built program as a user would,
// from the source tree, and checks what it prints and its exit status.
//
// Expected outputs are reviewed files under cli/tests/golden/. VORAX_UPDATE_GOLDEN=1 rewrites
// them from the program's output (to be read line by line before they are committed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// The root of the source tree, set by the build. vorax() makes it the child's working directory,
// so tests pass problem paths relative to it and messages quote them that way. The test process
// itself does not change directory, so files it reads or writes here itself need this prefix.
const std::string kSource = VORAX_SOURCE_DIR;

// What one finished child left behind. status is the exit code, or 128 plus the signal number if a
// signal ended it. chromium() fills only status and out; there err stays empty because the
// browser's stderr goes to /dev/null.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Returns the whole file byte for byte; binary mode keeps the \r that the CSV tests look for. A
// file that cannot be opened gives an empty string and no error, so callers must check the content
// where a missing file matters, as expectGolden does.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs vorax with `args` in the source directory, capturing both output streams; standard
// input is `input` (a file), or empty.
Result vorax(const std::vector<std::string>& args, const std::string& input = "/dev/null",
             std::uint64_t addressSpace = 0) {
  // The streams go to files and not to pipes, so the child can write any amount while the parent
  // only waits; a full pipe that nobody drains would block both. mkstemp overwrites the X's in
  // place, so these must be writable arrays, and the names serve again below for reading and
  // removal.
  char outName[] = "/tmp/vorax_cli_test_out_XXXXXX";
  char errName[] = "/tmp/vorax_cli_test_err_XXXXXX";
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  Result r;
  const pid_t pid = fork();
  if (pid == 0) {
    // Between fork and exec the child leaves with _exit, which runs no exit handlers and flushes
    // no stdio buffers copied from the test process; with exit, pending test output could appear
    // twice. The value 127 matches none of the statuses the tests expect from vorax (0, 1 and 2),
    // so a failed start shows up as a wrong status.
    if (chdir(kSource.c_str()) != 0) _exit(127);
    // Zero means no limit. The limit is set in the child, so the test process keeps its own, and
    // it stays in force across execv. The soft and the hard limit are set to the same value.
    if (addressSpace > 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    // Opened after chdir, so a relative input path would be looked up from the source tree. An
    // input that cannot be opened ends the child with 127 before vorax starts.
    const int inFd = open(input.c_str(), O_RDONLY);
    if (inFd < 0) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // execv wants pointers to writable, NUL-terminated strings and a null pointer at the end. The
    // arguments are copied first and the copy is not resized afterwards, so the pointers taken
    // from it stay valid until execv replaces the process.
    std::vector<char*> argv;
    std::string program = VORAX_CLI_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails, since a successful call does not return.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal is reported as the shell does it: signal 11 gives 128 + 11 = 139. A
  // crash can therefore not be taken for one of the exit codes 0, 1 or 2.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(outFd);
  close(errFd);
  // Read only after waitpid, when the child has written everything. Reading by name opens the file
  // afresh from its start, whatever offset the shared descriptor was left at.
  r.out = readFile(outName);
  r.err = readFile(errName);
  unlink(outName);
  unlink(errName);
  return r;
}

// Splits at '\n' and drops it. A final newline adds no empty line, so "a\nb\n" and "a\nb" both
// give two lines, while a '\r' before the newline stays in the line, as the CSV tests expect.
// Empty text gives an empty list.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Compares output with a reviewed expected file, line by line, naming the first difference.
void expectGolden(const std::string& output, const std::string& golden) {
  const std::string path = kSource + "/cli/tests/golden/" + golden;
  // In update mode the file is written first and then read back by the comparison below, which
  // passes unless the output was empty. The temporary stream is destroyed at the end of the
  // statement, so the text is on file before readFile opens it.
  if (std::getenv("VORAX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << output;
  }
  const std::vector<std::string> expected = lines(readFile(path));
  const std::vector<std::string> actual = lines(output);
  // readFile gives "" for a missing file, so without this check an empty output would match a
  // golden file that does not exist.
  ASSERT_FALSE(expected.empty()) << "no expected output in " << path;
  // Runs to the longer of the two lists, with a placeholder for lines one side lacks. With 3 lines
  // expected and 2 printed, k = 2 compares the third expected line with "<end of output>" and
  // fails. ASSERT_EQ leaves only this function at the first difference; the calling test goes on.
  for (std::size_t k = 0; k < std::max(expected.size(), actual.size()); ++k) {
    const std::string e = k < expected.size() ? expected[k] : "<end of output>";
    const std::string a = k < actual.size() ? actual[k] : "<end of output>";
    ASSERT_EQ(e, a) << golden << ", line " << k + 1;
  }
}

// ---- Every example and test problem against its reviewed output ---------------------------

struct Case {
  // Path relative to the source tree, handed to vorax as it stands, so it is also the text that
  // messages and reports quote.
  const char* problem;
  // File name under cli/tests/golden/. caseName() makes the test's name from the part before the
  // first dot, so that part must differ between entries.
  const char* golden;
};

// Each entry is run through every Examples test: the plain run, the guarded run, the check, and
// the comparison of text with JSON. A new problem needs one line here and a golden file.
const Case kCases[] = {
    {"examples/nrtl_alcohols_water.json", "nrtl_alcohols_water.txt"},
    {"examples/wilson_ethanol_water.json", "wilson_ethanol_water.txt"},
    {"examples/uniquac_alcohols_water.json", "uniquac_alcohols_water.txt"},
    {"examples/unifac_water_ethanol_alkanes.json", "unifac_water_ethanol_alkanes.txt"},
    {"examples/water_hydrocarbons_tau.json", "water_hydrocarbons_tau.txt"},
    {"examples/alcohols_water.json", "alcohols_water.txt"},
    {"cli/tests/problems/van_laar_gmwipb.json", "van_laar_gmwipb.txt"},
    {"cli/tests/problems/pair_product.json", "pair_product.txt"},
    {"cli/tests/problems/completion_and_record.json", "completion_and_record.txt"},
    {"cli/tests/problems/group_exponent.json", "group_exponent.txt"},
};

class Examples : public ::testing::TestWithParam<Case> {};

// Standard error must be empty as well, so a message printed there fails the test even when the
// status is 0.
TEST_P(Examples, RunGivesTheReviewedOutput) {
  const Result r = vorax({"run", GetParam().problem});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expectGolden(r.out, GetParam().golden);
}

// Every array between inaccessible pages: the routines stay inside them and do the same.
TEST_P(Examples, GuardedRunGivesTheSameOutput) {
  // Compared with the golden file of the plain run, so --guarded may add no line of its own to the
  // report.
  const Result r = vorax({"run", "--guarded", GetParam().problem});
  EXPECT_EQ(r.status, 0) << r.err;
  expectGolden(r.out, GetParam().golden);
}

TEST_P(Examples, CheckAcceptsIt) {
  const Result r = vorax({"check", GetParam().problem});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(GetParam().problem) + ": valid: "), std::string::npos);
}

// ---- The JSON document holds what the tables show -------------------------------------------

std::vector<std::string> splitCells(const std::string& line) {
  // Columns are separated by at least two blanks; a cell never holds two blanks in a row.
  std::vector<std::string> cells;
  // Skips the indent, then takes text up to the next double blank or the end of the line. "
  // ETHANOL  -0.41 <- 0" gives "ETHANOL" and "-0.41 <- 0": the single blanks around the arrow keep
  // a new value and its former value in one cell. When a cell ends the line, find_first_not_of
  // returns npos and the loop stops.
  std::size_t k = line.find_first_not_of(' ');
  while (k != std::string::npos && k < line.size()) {
    std::size_t end = line.find("  ", k);
    if (end == std::string::npos) end = line.size();
    cells.push_back(line.substr(k, end - k));
    k = line.find_first_not_of(' ', end);
  }
  return cells;
}

// The value a table's text stands for, bit for bit.
std::uint64_t parsed(const std::string& text, double marker) {
  // Values are compared as bit patterns because == would call 0 and -0 equal and NaN unequal to
  // itself. The tables print the missing-value marker as a word, so the caller passes in the
  // number that the word stands for in this run.
  if (text == "missing") return std::bit_cast<std::uint64_t>(marker);
  if (text == "-missing") return std::bit_cast<std::uint64_t>(-marker);
  if (text == "NaN") return std::bit_cast<std::uint64_t>(std::nan(""));
  if (text == "-NaN") return std::bit_cast<std::uint64_t>(-std::nan(""));
  // strtod gives the double nearest to the text, so the bits come back exactly only if the text
  // carries enough digits. That is why the caller runs the program with --exact.
  return std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr));
}

// JSON has no number for NaN, so a cell may hold a string, which is read by the same rules as
// table text. The marker passed is 0, so a cell that holds the marker must give it as a number for
// the comparison with the tables to succeed.
std::uint64_t jsonBits(const Json& v) {
  if (v.is_string()) return parsed(v.get<std::string>(), 0);
  return std::bit_cast<std::uint64_t>(v.get<double>());
}

// With --exact every number of the text tables is the JSON document's, bit for bit. A table that
// repeats an earlier routine's ("same_as") is shown once, under the first.
TEST_P(Examples, JsonHoldsTheNumbersOfTheTables) {
  // Two separate runs of one problem, one for each form of the report; the test relies on both
  // computing the same values.
  const Result text = vorax({"run", "--exact", GetParam().problem});
  const Result json = vorax({"run", "--json", GetParam().problem});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json doc = Json::parse(json.out);
  const double marker = doc["host"]["missing_value_marker"].get<double>();
  const std::vector<std::string> out = lines(text.out);
  // A cursor into the text report that only moves forward. Routines and tables must therefore come
  // in the same order in both reports: a heading that stands earlier than expected is not found
  // again, the cursor reaches the end and ASSERT_LT fails with the heading as its message.
  std::size_t at = 0;
  std::size_t cellsCompared = 0;
  for (const Json& routine : doc["routines"]) {
    const std::string heading = "== " + routine["routine"].get<std::string>() + ": " +
                                routine["title"].get<std::string>() + " ==";
    while (at < out.size() && out[at] != heading) ++at;
    ASSERT_LT(at, out.size()) << heading;
    for (const Json& table : routine["tables"]) {
      if (table.contains("same_as")) continue;
      const std::string title = table["title"];
      while (at < out.size() && out[at] != title) ++at;
      ASSERT_LT(at, out.size()) << title;
      std::vector<std::string> header = {table["corner"].get<std::string>()};
      for (const Json& c : table["columns"]) header.push_back(c);
      // From the title the cursor steps one line to the column header and then one line for each
      // row, so no blank line may stand between title, header and rows. The header's first cell is
      // the table's corner text.
      ASSERT_EQ(splitCells(out[++at]), header) << title;
      for (const Json& row : table["rows"]) {
        const std::vector<std::string> cells = splitCells(out[++at]);
        // One more cell than the JSON row has, because the text row starts with its label; value k
        // is therefore cells[k + 1].
        ASSERT_EQ(cells.size(), row["cells"].size() + 1) << title << ": " << out[at];
        EXPECT_EQ(cells[0], row["label"].get<std::string>());
        for (std::size_t k = 0; k < row["cells"].size(); ++k) {
          const Json& cell = row["cells"][k];
          const std::string& shown = cells[k + 1];
          SCOPED_TRACE(title + ", row " + row["label"].get<std::string>() + ": " + shown);
          // A null cell is a place that is not part of the table, such as the diagonal of the NRTL
          // pairs; the text shows it as a single dash.
          if (cell.is_null()) {
            EXPECT_EQ(shown, "-");
            continue;
          }
          // A changed cell reads "new <- old". In "0.5081 <- 0.2937" the arrow is found at 6, so
          // the first 6 characters are the new value and the text from 6 + 4 = 10 is the old one.
          // Without an arrow, substr(0, npos) is the whole cell, and the JSON cell must then have
          // no "before" key.
          const auto arrow = shown.find(" <- ");
          EXPECT_EQ(arrow != std::string::npos, cell.contains("before"));
          EXPECT_EQ(parsed(shown.substr(0, arrow), marker), jsonBits(cell["value"]));
          if (arrow != std::string::npos) {
            EXPECT_EQ(parsed(shown.substr(arrow + 4), marker), jsonBits(cell["before"]));
          }
          ++cellsCompared;
        }
      }
    }
  }
  // Without this the test would pass on a report that has no routines, or in which every cell is
  // null, having compared nothing.
  EXPECT_GT(cellsCompared, 0U);
}

// Turns "nrtl_alcohols_water.txt" into "nrtl_alcohols_water". GoogleTest accepts only letters,
// digits and underscores in a parameter name, so every other character becomes '_'. The cast is
// needed because isalnum is undefined for negative char values.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.golden;
  name = name.substr(0, name.find('.'));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cli, Examples, ::testing::ValuesIn(kCases), caseName);

// The demo must equal one heading line, a blank line and the plain run of the same example. A
// change to the text of a run therefore changes demo.txt along with that example's golden file.
TEST(Demo, RunsTheRichestExample) {
  const Result r = vorax({"demo"});
  EXPECT_EQ(r.status, 0) << r.err;
  expectGolden(r.out, "demo.txt");
  const Result run = vorax({"run", "examples/alcohols_water.json"});
  EXPECT_EQ(r.out, "vorax demo: examples/alcohols_water.json\n\n" + run.out);
}

// The README's example problem gives the output the README shows.
TEST(Readme, ExampleGivesTheOutputShown) {
  // The README is the source of both the input and the expected output: the first ```json block
  // after the section heading is the problem, and the first ```text block after that is the
  // report. Another block of either kind placed before them would be picked up instead.
  const std::string readme = readFile(kSource + "/README.md");
  const auto section = readme.find("## The vorax command line");
  ASSERT_NE(section, std::string::npos);
  // Returns the text between a fence line and the next closing fence, with the closing fence's
  // position so that the next search can start there. For "```json" (7 characters) the body starts
  // 8 past the match, after the newline. EXPECT is used because the ASSERT macros work only in
  // functions that return void.
  auto block = [&](const std::string& fence, std::size_t from) {
    const auto start = readme.find(fence + "\n", from);
    const auto end = readme.find("```\n", start + fence.size() + 1);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return std::make_pair(readme.substr(start + fence.size() + 1, end - start - fence.size() - 1),
                          end);
  };
  const auto [problem, afterProblem] = block("```json", section);
  const auto [output, afterOutput] = block("```text", afterProblem);
  // mkstemps is told that the last 5 characters, ".json", are a suffix; the X's must stand
  // directly before it. The name differs on every run, and the output is compared whole, so the
  // report shown in the README cannot contain the problem's path.
  char name[] = "/tmp/vorax_cli_readme_XXXXXX.json";
  const int fd = mkstemps(name, 5);
  ASSERT_EQ(write(fd, problem.data(), problem.size()), static_cast<ssize_t>(problem.size()));
  close(fd);
  const Result r = vorax({"run", name});
  unlink(name);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, output);
}

// ---- Bad problem files: every fault named, nothing run, status 2 ---------------------------

struct Bad {
  // File name under cli/tests/bad/.
  const char* file;
  // The complete standard error, one element per line, in the order printed.
  std::vector<std::string> messages;
};

// Built on the first call and kept until the process ends, so the returned reference stays valid.
// Neighbouring string literals join into one message and a comma starts the next, so a misplaced
// comma changes the expected number of lines. The identifier limits count 4 characters to a cell:
// 2 cells hold 8, so the 9 of "ETHANOL-1" are refused, and 3 cells hold 12, so a formula of 13 is.
const std::vector<Bad>& badFiles() {
  static const std::vector<Bad> kBad = {
      {"syntax_error.json",
       {"cli/tests/bad/syntax_error.json:4:3: not valid JSON: syntax error while parsing value - "
        "unexpected '}'; expected '[', '{', or a literal"}},
      {"unknown_key.json",
       {"cli/tests/bad/unknown_key.json: /nrtll: unknown key \"nrtll\"; expected one of: title, "
        "source, notes, components, datasets, host, routines, nrtl, wilson, uniquac, van_laar, "
        "gmwipb, gmshxl, water_pairs, ten_value_pairs, combined_record, unifac",
        "cli/tests/bad/unknown_key.json: /host/marker: unknown key \"marker\"; expected one of: "
        "missing_value_marker, symmetry_tolerance, diagnostic_level, suppression_switch, "
        "host_setting, quote_character, trace_unit, message_control_20, gate_answers, source, "
        "notes",
        "cli/tests/bad/unknown_key.json: /nrtl/pairs/0/alfa: unknown key \"alfa\"; expected one "
        "of: pair, dataset, values, v1, v2, alpha, v4, v5, v6, v7, v8, source, notes"}},
      {"duplicate_key.json",
       {"cli/tests/bad/duplicate_key.json: /nrtl/pairs/0/alpha: key given twice in one object"}},
      {"duplicate_component.json",
       {"cli/tests/bad/duplicate_component.json: /components/2/id: component \"WATER\" is named "
        "twice (first at /components/0/id)",
        "cli/tests/bad/duplicate_component.json: /components/3/id: component \"WATER \" is named "
        "twice (first at /components/0/id)"}},
      {"unknown_component.json",
       {"cli/tests/bad/unknown_component.json: /wilson/pairs/0/pair/1: unknown component "
        "\"WATR\"; the components are \"ETHANOL\", \"WATER\"",
        "cli/tests/bad/unknown_component.json: /uniquac/components/0/component: unknown "
        "component \"ethanol\"; the components are \"ETHANOL\", \"WATER\"",
        "cli/tests/bad/unknown_component.json: /water_pairs/selector/HEXANE: unknown component "
        "\"HEXANE\"; the components are \"ETHANOL\", \"WATER\""}},
      {"wrong_count.json",
       {"cli/tests/bad/wrong_count.json: /nrtl/pairs/0/values: 7 values given; a pair vector of "
        "NRTL parameters has 8",
        "cli/tests/bad/wrong_count.json: /nrtl/pairs/1/pair: expected the pair as two component "
        "identifiers, [\"first\", \"second\"]; found 3 values",
        "cli/tests/bad/wrong_count.json: /gmshxl/alternative_factor_switch: 1 values given; the "
        "problem has 2 data sets (or give one integer)",
        "cli/tests/bad/wrong_count.json: /combined_record/components/0/block2: 11 values given; "
        "\"block2\" takes a list of 12 numbers",
        "cli/tests/bad/wrong_count.json: /unifac/components/0/elements/1: expected an entry "
        "[element, atoms] of 2 values; found 3 values",
        "cli/tests/bad/wrong_count.json: /unifac/components/1/elements: 11 entries given; an "
        "element list holds at most 10"}},
      {"not_a_number.json",
       {"cli/tests/bad/not_a_number.json: /datasets: expected an integer, found the string \"2\"",
        "cli/tests/bad/not_a_number.json: /host/symmetry_tolerance: expected a number, found the "
        "string \"small\"",
        "cli/tests/bad/not_a_number.json: /nrtl/pairs/0/alpha: expected a number, found the "
        "string \"0.3\"",
        "cli/tests/bad/not_a_number.json: /nrtl/pairs/1/v4: null (the missing-value marker) is "
        "not a value the routine tests here; give a number",
        "cli/tests/bad/not_a_number.json: /uniquac/components/0/r: expected a number or null, "
        "found the boolean true",
        "cli/tests/bad/not_a_number.json: /unifac/components/0/groups/CH3: expected a number or "
        "null, found an array"}},
      // A number too large for a 64-bit real ends the reading of the file.
      {"number_overflow.json",
       {"cli/tests/bad/number_overflow.json: /wilson/pairs/0/b: 1e400 is beyond the range of a "
        "64-bit real"}},
      {"identifier_too_long.json",
       {"cli/tests/bad/identifier_too_long.json: /components/0/id: identifier \"ETHANOL-1\" has "
        "9 characters; its 2 cells hold at most 8",
        "cli/tests/bad/identifier_too_long.json: /components/1/id: identifier \"\xC3\x89THANOL\" "
        "holds a character that is not printable ASCII; each character takes one byte of its "
        "cells",
        "cli/tests/bad/identifier_too_long.json: /components/2/formula: formula "
        "\"C12H22O11-ABC\" has 13 characters; its 3 cells hold at most 12",
        "cli/tests/bad/identifier_too_long.json: /components/3/id: identifier is empty",
        "cli/tests/bad/identifier_too_long.json: /host/quote_character: expected one printable "
        "ASCII character, found the string \"''\""}},
      {"misplaced.json",
       {"cli/tests/bad/misplaced.json: /routines/1: unknown routine \"GM99\"; the routines are "
        "VORAX_GM15, VORAX_GM03I, VORAX_GM07, VORAX_GM041, VORAX_GM23I, VORAX_GM02, "
        "VORAX_AGTAUIJ, VORAX_GM20I, VORAX_CSMOSI, VORAX_GM11PS, VORAX_GM11VT, VORAX_GM13G, "
        "VORAX_GM13L (with or without the VORAX_ prefix)",
        "cli/tests/bad/misplaced.json: /nrtl/pairs/0/dataset: 3 is out of range; expected an "
        "integer from 1 to 2",
        "cli/tests/bad/misplaced.json: /nrtl/pairs/2: pair (A, B) of the NRTL parameters is "
        "given twice for data set 2 (also at /nrtl/pairs/1)",
        "cli/tests/bad/misplaced.json: /nrtl/pairs/3/v2: value \"v2\" is given by name and in "
        "\"values\"; give one or the other",
        "cli/tests/bad/misplaced.json: /water_pairs/tau/0/dataset: unknown key \"dataset\"; "
        "expected one of: pair, values, v1, v2, v3, v4, v5, v6, v7, v8, source, notes",
        "cli/tests/bad/misplaced.json: /unifac/components/0/groups/CH4: unknown group \"CH4\"; "
        "the groups are CH3, CH2",
        "cli/tests/bad/misplaced.json: /unifac/components/0/elements/0/0: unknown element "
        "symbol \"Xx\"; give a symbol such as \"C\" or the atomic number"}},
      // A range open at its upper end is said as such.
      {"out_of_range.json",
       {"cli/tests/bad/out_of_range.json: /datasets: 0 is out of range; expected an integer of 1 "
        "or more"}},
      {"not_an_object.json",
       {"cli/tests/bad/not_an_object.json: (top level): missing key \"components\" (the list of "
        "components)",
        "cli/tests/bad/not_an_object.json: /host/gate_answers: expected the gate's answers: an "
        "integer, a list of integers or an object with \"answers\" and \"thereafter\"; found the "
        "string \"yes\"",
        "cli/tests/bad/not_an_object.json: /nrtl: expected the nrtl section (a JSON object), "
        "found an array"}},
  };
  return kBad;
}

// Both commands must refuse a file with the same messages in the same order, so the list is
// written once and compared with each. Status 2 and an empty standard output show that no part of
// a report was printed before the refusal.
TEST(BadProblems, EveryFaultIsNamedAndNothingRuns) {
  for (const Bad& bad : badFiles()) {
    const std::string file = std::string("cli/tests/bad/") + bad.file;
    SCOPED_TRACE(file);
    // A library that cannot load shows that nothing got as far as running: the problem is
    // refused first.
    for (const char* command : {"run", "check"}) {
      // The comparison needs one side to be a std::string; with two plain char pointers it would
      // compare addresses.
      const Result r = command == std::string("run")
                           ? vorax({"run", "--library", "/nonexistent/libvorax.so", file})
                           : vorax({"check", file});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(lines(r.err), bad.messages);
    }
  }
}

// ---- The command line ------------------------------------------------------------------------

TEST(CommandLine, MissingProblemFile) {
  const Result r = vorax({"run", "no/such/problem.json"});
  EXPECT_EQ(r.status, 2);
  // The text after the last colon is the system's own wording for a file that does not exist.
  EXPECT_EQ(r.err,
            "no/such/problem.json: cannot read the problem file: No such file or directory\n");
}

TEST(CommandLine, MissingLibraryOrRoutine) {
  const Result missing =
      vorax({"run", "--library", "/nonexistent/libvorax.so", "examples/nrtl_alcohols_water.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  // rfind with position 0 can match only at the very start, so comparing it with 0 means "begins
  // with". Only the start is checked here because what follows the colon is the reason the load
  // failed, which this test does not fix. The same form is used throughout these tests.
  EXPECT_EQ(missing.err.rfind("vorax: cannot load the vorax library /nonexistent/libvorax.so: ", 0),
            0U)
      << missing.err;
  // The reference host loads, but exports no routine.
  const Result noRoutine =
      vorax({"run", "--library", VORAX_CLI_REFHOST, "examples/nrtl_alcohols_water.json"});
  // A library that loads but lacks a routine is refused before anything is printed to standard
  // output, with the same status as one that cannot be loaded.
  EXPECT_EQ(noRoutine.status, 2);
  EXPECT_EQ(noRoutine.out, "");
  EXPECT_EQ(noRoutine.err, std::string("vorax: the vorax library ") + VORAX_CLI_REFHOST +
                               " has no routine VORAX_GM15\n");
}

TEST(CommandLine, WritesOutsideWhatARoutineOwnsAreReported) {
  const Result r = vorax({"run", "--library", VORAX_CLI_ROGUE, "--routine", "GM15", "--routine",
                          "GM03I", "examples/alcohols_water.json"});
  // Changes outside a routine's own cells do not alter the exit status by themselves; the report
  // lists them, and the run ends with 0 unless --strict is given, as below.
  EXPECT_EQ(r.status, 0) << r.err;
  // Cells are shown as "new <- old": cell 11 held 4 and now holds 99. This list is for cells the
  // routine does not write at all; the next check looks for a separate list of other changed
  // cells. In the JSON report the first kind is marked "expected": false and counted in
  // "unexpected_changes".
  EXPECT_NE(r.out.find("\nunexpected changes (cells this routine does not write):\n"
                       "  HOST_ICON, cell 11: 99 <- 4\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nother cells changed:\n"
                       "  coefficient order, pair (ETHANOL, ETHANOL), data set 1: 1 <- 0\n"),
            std::string::npos)
      << r.out;
  const Result strict = vorax({"run", "--strict", "--library", VORAX_CLI_ROGUE, "--routine", "GM15",
                               "examples/alcohols_water.json"});
  EXPECT_EQ(strict.status, 1);
  const Json doc = Json::parse(vorax({"run", "--json", "--library", VORAX_CLI_ROGUE, "--routine",
                                      "GM15", "examples/alcohols_water.json"})
                                   .out);
  EXPECT_EQ(doc["unexpected_changes"], 1);
  EXPECT_EQ(doc["routines"][0]["changes"][0]["area"], "HOST_ICON");
  EXPECT_EQ(doc["routines"][0]["changes"][0]["expected"], false);
}

TEST(CommandLine, HelpAndVersion) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"run", "--help"}, {"check", "--help"}, {"demo", "--help"}}) {
    const Result r = vorax(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
  }
  const Result v = vorax({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("vorax ") + VORAX_VERSION + "\n");
}

// Status 2 means the command was refused, for bad usage as for a bad problem or library. Status 1
// is kept for a run that finished but had findings under --strict, so scripts can tell the two
// apart.
TEST(CommandLine, BadUsageIsStatus2) {
  EXPECT_EQ(vorax({}).status, 2);
  EXPECT_EQ(vorax({"frobnicate"}).status, 2);
  EXPECT_EQ(vorax({"run"}).status, 2);
  EXPECT_EQ(vorax({"run", "--no-such-option", "examples/alcohols_water.json"}).status, 2);
  const Result r = vorax({"run", "--routine", "GM99", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("vorax: --routine GM99: no such routine; the routines are VORAX_GM15, ", 0),
            0U)
      << r.err;
}

// The NRTL example prints one warning, so only --strict turns its status into 1. The UNIFAC
// example prints none, which shows that --strict alone does not change the status.
TEST(CommandLine, StrictMakesPrintedWarningsStatus1) {
  EXPECT_EQ(vorax({"run", "examples/nrtl_alcohols_water.json"}).status, 0);
  EXPECT_EQ(vorax({"run", "--strict", "examples/nrtl_alcohols_water.json"}).status, 1);
  EXPECT_EQ(vorax({"run", "--strict", "examples/unifac_water_ethanol_alkanes.json"}).status, 0);
}

// A routine may be named with or without the VORAX_ prefix. GM15 would run for this problem
// without the option, so its missing heading shows that the options replace the default selection
// and do not add to it.
TEST(CommandLine, RoutineOptionChoosesWhatRuns) {
  const Result r = vorax(
      {"run", "--routine", "GM03I", "--routine", "VORAX_GM07", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("== VORAX_GM15"), std::string::npos);
  const auto wilson = r.out.find("== VORAX_GM03I: Wilson set-up ==");
  const auto uniquac = r.out.find("== VORAX_GM07: UNIQUAC set-up ==");
  ASSERT_NE(wilson, std::string::npos);
  ASSERT_NE(uniquac, std::string::npos);
  EXPECT_LT(wilson, uniquac);
}

TEST(CommandLine, TraceFileTakesTheTraceLines) {
  char name[] = "/tmp/vorax_cli_trace_XXXXXX";
  // Only a unique name is wanted, so the descriptor is closed at once. The empty file stays, so
  // vorax must accept a trace file that already exists.
  close(mkstemp(name));
  const Result r = vorax({"run", "--trace", name, "examples/water_hydrocarbons_tau.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("trace, unit 6: 20 lines written to ") + name + "\n"),
            std::string::npos);
  // The file holds exactly the trace lines the report shows without --trace.
  std::vector<std::string> shown;
  // lines() returns copies, so the strings stay valid after the temporary Result is gone. The
  // prefix picks the trace lines out of a report printed without --trace, and they must equal the
  // trace file line for line, blanks included.
  for (const std::string& line :
       lines(vorax({"run", "examples/water_hydrocarbons_tau.json"}).out)) {
    if (line.rfind("      TAUIJ FOR (", 0) == 0) shown.push_back(line);
  }
  EXPECT_EQ(shown.size(), 20U);
  EXPECT_EQ(lines(readFile(name)), shown);
  // With --trace the lines go to the file instead of the report, not to both.
  EXPECT_EQ(r.out.find("TAUIJ FOR ("), std::string::npos);
  unlink(name);
}

TEST(CommandLine, JsonListsWarningsWithTheirGateValues) {
  const Result r = vorax({"run", "--json", "examples/nrtl_alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["vorax"], VORAX_VERSION);
  EXPECT_EQ(doc["warnings_printed"], 1);
  EXPECT_EQ(doc["unexpected_changes"], 0);
  const Json& warning = doc["routines"][0]["warnings"][0];
  // The name comes padded with blanks as the routine passed it, and the JSON keeps them; a
  // comparison with "GM15" alone would fail. In the same way each record keeps its full 80
  // characters.
  EXPECT_EQ(warning["name"], "GM15            ");
  EXPECT_EQ(warning["class"], 2);
  EXPECT_EQ(warning["number"], 1);
  EXPECT_EQ(warning["level"], 4);
  EXPECT_EQ(warning["p8"], 2);
  ASSERT_EQ(warning["records"].size(), 2U);
  EXPECT_EQ(warning["records"][0].get<std::string>().size(), 80U);
  // The change list names the reconciled cells in the model's terms.
  std::vector<std::string> where;
  // The order is part of the check: the cells must be listed as (WATER, PROPANOL) first and
  // (ETHANOL, WATER) second.
  for (const Json& c : doc["routines"][0]["changes"]) where.push_back(c["where"]);
  EXPECT_EQ(where, (std::vector<std::string>{"pair (WATER, PROPANOL), alpha, data set 1",
                                             "pair (ETHANOL, WATER), alpha, data set 1"}));
}

TEST(CommandLine, GateAnswerZeroPrintsNothingButChangesTheSame) {
  // The same problem with a gate that declines: the warning is not printed, the tables hold the
  // same values.
  char name[] = "/tmp/vorax_cli_gate_XXXXXX.json";
  const int fd = mkstemps(name, 5);
  std::string text = readFile(kSource + "/examples/nrtl_alcohols_water.json");
  // Replacing zero characters inserts the host section just before the first "components" key,
  // with the comma that keeps the JSON valid. If the example lost that key, find would give npos
  // and replace would throw.
  text.replace(text.find("\"components\""), 0, "\"host\": {\"gate_answers\": 0},\n  ");
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  const Result declined = vorax({"run", "--strict", name});
  const Result agreed = vorax({"run", "examples/nrtl_alcohols_water.json"});
  unlink(name);
  // A warning the gate declined does not count as printed, so even --strict ends with 0.
  EXPECT_EQ(declined.status, 0) << declined.err;
  EXPECT_NE(declined.out.find("gate answered 0, not printed"), std::string::npos);
  EXPECT_EQ(declined.out.find("NOT SYMMETRIC"), std::string::npos);
  // Keeps the report from the first line that starts with "NRTL". The two runs differ before that
  // point, in the file name and the warning text, while the tables after it must be identical.
  const auto tables = [](const std::string& out) { return out.substr(out.find("\nNRTL")); };
  EXPECT_EQ(tables(declined.out), tables(agreed.out));
}

}  // namespace

// ---- Input that is not a problem file, and inputs of any size -----------------------------

// A scratch directory for files the tests make, removed with everything in it.
class Scratch {
 public:
  // mkdtemp fills in the X's of the local array and returns it; the name is copied into dir_
  // because the array ends with the constructor.
  Scratch() {
    char name[] = "/tmp/vorax_cli_input_XXXXXX";
    dir_ = mkdtemp(name);
  }
  // Runs when the test's scope ends, also after a failed ASSERT, which returns early. The quotes
  // keep the name one word for the shell; dir_ comes from the template above and holds no quote
  // itself.
  ~Scratch() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Returns the path so that a call can stand directly in an argument list. An existing file of
  // the same name is replaced, which the CSV test uses to rewrite one table per case, and the
  // stream is closed before the path is returned.
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

 private:
  std::string dir_;
};

TEST(Input, WhatIsNotARegularFileIsNamedInOneLine) {
  const Scratch scratch;
  // Opening a FIFO for reading normally waits until a writer opens it, and no test does so. The
  // expected message can thus appear only if vorax recognises the pipe without waiting; otherwise
  // the test would hang.
  const std::string fifo = scratch.path("pipe.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = scratch.path("loop.json");
  // A link that points to itself can never be resolved, so opening it fails with the system's "Too
  // many levels of symbolic links".
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"cli/tests", "cli/tests: is a directory, not a regular file"},
      {fifo, fifo + ": is a named pipe (FIFO), not a regular file; to read from a pipe, give - "
                    "and redirect standard input"},
      {"/dev/zero", "/dev/zero: is a character device, not a regular file"},
      {"no/such.json", "no/such.json: cannot read the problem file: No such file or directory"},
      {loop, loop + ": cannot read the problem file: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"check", "run"}) {
      SCOPED_TRACE(std::string(command) + " " + c.file);
      const Result r = vorax({command, c.file});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.message + "\n");
    }
  }
}

TEST(Input, SizeLimitRefusesBeforeReadingAndCountsStandardInput) {
  const std::string example = "examples/alcohols_water.json";
  // 1K is 1024 bytes, printed as 1.0 KiB. The size of a file is known beforehand, so its message
  // can state it ("is ... KiB, more than").
  const Result file = vorax({"check", "--max-size", "1K", example});
  EXPECT_EQ(file.status, 2);
  EXPECT_EQ(file.err.rfind(example + ": is ", 0), 0U) << file.err;
  EXPECT_NE(file.err.find(" KiB, more than the 1.0 KiB vorax reads (--max-size changes the "
                          "limit)\n"),
            std::string::npos)
      << file.err;
  // Standard input is counted while it is read, so all that is known on refusal is that the limit
  // was passed, and the message gives no actual size.
  const Result piped = vorax({"check", "--max-size", "1K", "-"}, kSource + "/" + example);
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err,
            "(standard input): is more than the 1.0 KiB vorax reads (--max-size changes the "
            "limit)\n");
  // Within the limit standard input is read like a file.
  const Result ok = vorax({"check", "-"}, kSource + "/" + example);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out.rfind("(standard input): valid: ", 0), 0U) << ok.out;
  const Result zeros = vorax({"check", "-"}, "/dev/zero");
  EXPECT_EQ(zeros.status, 2);
  EXPECT_EQ(zeros.err,
            "(standard input):1:1: not valid JSON: a NUL byte; a problem file is JSON "
            "text\n");
  // K is accepted as a unit above; an unknown one such as X is a usage error.
  EXPECT_EQ(vorax({"check", "--max-size", "1X", example}).status, 2);
}

// A problem of `n` components named C1, C2, ... with the given section text.
std::string problemText(int n, const std::string& sections) {
  // problemText(2, "\"nrtl\": {}") gives {"components": [{"id": "C1"}, {"id": "C2"}], "nrtl": {}}.
  // An empty `sections` adds no comma, which would make the JSON invalid. The text begins with '{'
  // and ends with '}', and the out-of-memory test relies on this when it cuts them off.
  std::string text = "{\"components\": [";
  for (int k = 1; k <= n; ++k) {
    text += std::string(k > 1 ? ", " : "") + "{\"id\": \"C" + std::to_string(k) + "\"}";
  }
  return text + "]" + (sections.empty() ? "" : ", " + sections) + "}";
}

TEST(Input, OneErrorPerCauseAndAFixedNumberShown) {
  const Scratch scratch;
  // Every reference to a component the file does not have is its own fault: fifty are shown.
  std::string pairs;
  // 70 entries, each naming a different unknown component, X0 to X69. With 50 shown, one closing
  // line stands for the other 70 - 50 = 20, which makes 51 lines.
  for (int k = 0; k < 70; ++k) {
    pairs += std::string(k > 0 ? ", " : "") + "{\"pair\": [\"C1\", \"X" + std::to_string(k) +
             "\"], \"v1\": 1}";
  }
  const Result many =
      vorax({"check",
             scratch.write("many.json", problemText(2, "\"nrtl\": {\"pairs\": [" + pairs + "]}"))});
  EXPECT_EQ(many.status, 2);
  const auto shown = lines(many.err);
  ASSERT_EQ(shown.size(), 51U);
  EXPECT_EQ(shown.back(), "... and 20 more");
  // A component list that is refused is the one cause: its references are not reported.
  const Result refused = vorax({"check", scratch.write("refused.json",
                                                       "{\"components\": {\"id\": \"A\"}, "
                                                       "\"nrtl\": {\"pairs\": [{\"pair\": "
                                                       "[\"A\", \"B\"], \"v1\": 1}]}}")});
  EXPECT_EQ(lines(refused.err),
            std::vector<std::string>{scratch.path("refused.json") +
                                     ": /components: expected the list of components (a JSON "
                                     "array), found an object"});
  // So is an identifier refused for its own fault.
  const Result badId = vorax(
      {"check", scratch.write("bad_id.json",
                              "{\"components\": [{\"id\": \"TOO-LONG-ID\"}, {\"id\": \"B\"}], "
                              "\"nrtl\": {\"pairs\": [{\"pair\": [\"TOO-LONG-ID\", \"B\"]}]}}")});
  // "TOO-LONG-ID" has 11 characters where 8 fit. The pair refers to the same text, yet only the
  // identifier is reported, so correcting that one place removes the whole message.
  EXPECT_EQ(lines(badId.err).size(), 1U) << badId.err;
  // Control characters of the input are escaped, so one message stays one line.
  const Result control =
      vorax({"check", scratch.write("control.json", "{\"components\": [], \"a\\u0007\\nb\": 1}")});
  // The C++ literal writes JSON escapes, so the parsed key really holds a bell character and a
  // newline. Printed raw, the newline would split the message in two. The single line also shows
  // that the empty component list is not itself reported as a fault.
  ASSERT_EQ(lines(control.err).size(), 1U) << control.err;
  EXPECT_NE(control.err.find("unknown key \"a\\x07\\nb\""), std::string::npos) << control.err;
}

TEST(Input, LayoutAndOrderOfTheFileDoNotMatter) {
  const Scratch scratch;
  // The sections before the components, the data sets and the host: read the same.
  const std::string inOrder =
      "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"datasets\": 2, \"host\": "
      "{\"missing_value_marker\": 7}, \"uniquac\": {\"components\": [{\"component\": \"B\", "
      "\"dataset\": 2, \"r\": null}], \"pairs\": [{\"pair\": [\"A\", \"B\"], \"a\": 1}]}}";
  // Here the uniquac section comes before the components, the number of data sets and the marker
  // that its null stands for. None of its references can be settled when it is first met, only
  // once the rest of the file is known.
  const std::string reordered =
      "{\"uniquac\": {\"pairs\": [{\"pair\": [\"A\", \"B\"], \"a\": 1}],\n  \"components\": "
      "[{\"component\": \"B\", \"dataset\": 2, \"r\": null}]},\n \"host\": "
      "{\"missing_value_marker\": 7}, \"datasets\": 2,\n \"components\": [{\"id\": \"A\"},\n "
      "{\"id\": \"B\"}]}";
  const Result a = vorax({"run", "--json", scratch.write("a.json", inOrder)});
  const Result b = vorax({"run", "--json", scratch.write("b.json", reordered)});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  Json ja = Json::parse(a.out);
  Json jb = Json::parse(b.out);
  // "problem" identifies the input, which differs between the runs, so it is removed before the
  // documents are compared.
  ja.erase("problem");
  jb.erase("problem");
  EXPECT_EQ(ja, jb);
  // Standard input, read once though the file needs two passes.
  const Result piped = vorax({"run", "--json", "-"}, scratch.path("b.json"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  Json jp = Json::parse(piped.out);
  jp.erase("problem");
  EXPECT_EQ(ja, jp);
}

namespace {

// ---- The report an engineer reads --------------------------------------------------------

// A problem file written to a temporary file, removed with the object.
struct TempProblem {
  std::string path;
  explicit TempProblem(const std::string& text) {
    char name[] = "/tmp/vorax_cli_problem_XXXXXX.json";
    const int fd = mkstemps(name, 5);
    // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    path = name;
  }
  // The file exists only as long as the object, so a test keeps the TempProblem in a variable
  // until its last run has finished.
  ~TempProblem() { unlink(path.c_str()); }
};

// n components C1..Cn; NRTL alpha 0.2 given on the (j, i) side of every pair i < j only, so the
// routine fills the (i, j) side of each, and pair (1, 2) given on both sides with different
// values: one conflict.
std::string nrtlProblem(int n) {
  std::string s = "{\"title\": \"" + std::to_string(n) + " components\", \"components\": [";
  for (int i = 1; i <= n; ++i)
    s += (i > 1 ? ", " : "") + std::string("{\"id\": \"C") + std::to_string(i) + "\"}";
  // The first side of the one conflicting pair: (C1, C2) holds 0.47 and the loop below adds (C2,
  // C1) with 0.2. The problem needs n of at least 2, as both components are named here.
  s += "], \"nrtl\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"alpha\": 0.47}";
  // Writes n(n - 1)/2 entries, each with the later component first. For n = 30 that is 435: 434
  // pairs have only this side, and (C1, C2) has both.
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      s += ", {\"pair\": [\"C" + std::to_string(j) + "\", \"C" + std::to_string(i) +
           "\"], \"alpha\": 0.2}";
    }
  }
  return s + "]}}";
}

// The text with every line break and the indent after it made one blank.
std::string flat(const std::string& text) {
  std::string s;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\n') {
      s += text[k];
      continue;
    }
    // Only blanks directly after the break are skipped, so "ab\n   cd" becomes "ab cd", while an
    // empty line leaves two blanks in a row. Searches that span wrapped text must allow for that.
    s += ' ';
    while (k + 1 < text.size() && text[k + 1] == ' ') ++k;
  }
  return s;
}

TEST(Report, CellsAreClassifiedByWhatSetUpDidThere) {
  // The demo's NRTL alpha: ethanol-water given on the (WATER, ETHANOL) side only, propanol-water
  // on both sides with different values (0.5081 first), ethanol-propanol on neither.
  const Json doc = Json::parse(
      vorax({"run", "--json", "--routine", "GM15", "examples/alcohols_water.json"}).out);
  const Json& alpha = doc["routines"][0]["tables"][0];
  ASSERT_EQ(alpha["value"], "alpha");
  // i is the row and j the column, in the order of the component list: 0 is ETHANOL, 1 PROPANOL
  // and 2 WATER. Both sides of a pair are asked for separately because they can fall into
  // different categories.
  auto category = [&](int i, int j) {
    return alpha["rows"][i]["cells"][j]["category"].get<std::string>();
  };
  EXPECT_EQ(alpha["rows"][0]["cells"][0], nullptr);  // the diagonal is not part of NRTL set-up
  EXPECT_EQ(category(0, 2), "filled");               // (ETHANOL, WATER)
  EXPECT_EQ(category(2, 0), "untouched");            // (WATER, ETHANOL), the side given
  EXPECT_EQ(category(1, 2), "kept");                 // (PROPANOL, WATER), the first side
  EXPECT_EQ(category(2, 1), "overwritten");          // (WATER, PROPANOL)
  EXPECT_EQ(category(0, 1), "absent");
  EXPECT_EQ(category(1, 0), "absent");
  const Json& counts = doc["routines"][0]["categories"];
  // The counts are of cells, not pairs: the single conflict adds one "kept" cell on the first side
  // and one "overwritten" cell on the other.
  EXPECT_EQ(counts["filled"], 1);
  EXPECT_EQ(counts["kept"], 1);
  EXPECT_EQ(counts["overwritten"], 1);
  // The Wilson orders: set where the pair has coefficients, absent (order 0) where it has none.
  const Json wilson = Json::parse(
      vorax({"run", "--json", "--routine", "GM03I", "examples/alcohols_water.json"}).out);
  const Json& order = wilson["routines"][0]["tables"][0];
  ASSERT_EQ(order["array"], "coefficient order");
  EXPECT_EQ(order["rows"][0]["cells"][2]["category"], "set");
  EXPECT_EQ(order["rows"][0]["cells"][1]["category"], "absent");
}

TEST(Report, SummaryComesFirstAndEachWarningIsExplained) {
  const Result r = vorax({"run", "examples/alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary must stand before the first routine's section, so its position is compared with
  // that heading below.
  const auto summary = r.out.find(
      "\nsummary:\n  VORAX_GM15    1 value filled from the other side; 1 conflict, the first side "
      "kept;");
  const auto routine = r.out.find("== VORAX_GM15");
  ASSERT_NE(summary, std::string::npos) << r.out;
  EXPECT_LT(summary, routine);
  EXPECT_NE(r.out.find("  run: 4 routines, 2 warnings printed, "), std::string::npos);
  // The conflict names both values and the one kept, right after the records (explanations are
  // wrapped at 100 columns; `flat` joins their lines).
  EXPECT_NE(flat(r.out).find("VALUE ASSUMED =  0.508 vorax: alpha of the pair PROPANOL-WATER, "
                             "data set 1: (PROPANOL, WATER) holds 0.5081, (WATER, PROPANOL) "
                             "holds 0.2937; both sides are given and differ, so the routine "
                             "keeps 0.5081, the first side's value, on both sides"),
            std::string::npos)
      << r.out;
  // The all-zero warning names the section and the data set.
  EXPECT_NE(flat(r.out).find("vorax: no pair of data set 1 has a non-zero coefficient (a, b, c, "
                             "d or e) in the problem's \"uniquac\" section"),
            std::string::npos);
  // Services first, then the warnings; "no warnings" after the services.
  const Result wilson =
      vorax({"run", "--routine", "GM15", "--routine", "GM03I", "examples/alcohols_water.json"});
  EXPECT_NE(wilson.out.find("== VORAX_GM03I: Wilson set-up ==\nno warnings\n"), std::string::npos);
  // Both searches take the first match in the whole report. The host service lines must come
  // before the first warning of GM15.
  EXPECT_LT(wilson.out.find("host service HOST_OPTUSE"), wilson.out.find("warning \"GM15"));
}

TEST(Report, WilsonExplanationGivesTheTemperaturesAndLnA) {
  // Data set 2 of the example gives (ETHANOL, WATER) a = -1.1778, b = -192.3803 and no range
  // (Tl = Tu = 0): the lower check falls back to 273.15 K, ln A = a + b/273.15 = -1.88210; the
  // upper check is at Tu + 10 = 10 K, ln A = a + b/10 = -20.41583.
  const std::string out = flat(vorax({"run", "examples/wilson_ethanol_water.json"}).out);
  // The lower check is quoted with the reason for its fallback temperature, Tl - 10 = -10 K. Of
  // the two results only the upper one passes the limit, since 20.4158 is above 10 and 1.8821 is
  // not, which is why the next check expects the upper one named first.
  EXPECT_NE(out.find("273.15 K (Tl - 10 = -10 K is not above 0 K)"), std::string::npos) << out;
  // The warning comes from the upper check; its explanation names that check first.
  EXPECT_NE(out.find("vorax: ln A of (ETHANOL, WATER), data set 2, is -20.4158 at Tu + 10 = 10 K "
                     "(the upper check) and -1.8821 at 273.15 K (Tl - 10 = -10 K is not above "
                     "0 K); the routine warns where |ln A| > 10"),
            std::string::npos)
      << out;
}

TEST(Report, DigitsAndExact) {
  // UNIQUAC l of ethanol: (1 - r) + (r - q)5 with r = 2.11, q = 1.97.
  auto l = [](const std::vector<std::string>& extra) {
    // Runs GM07 with extra options and returns one cell of the first line that starts with "
    // ETHANOL". Cell 0 is the label, so cell 4 is the fourth quantity, the same one that the JSON
    // check below reads as cells[3]. If no row matches, the returned text makes the comparison
    // fail with a readable message.
    std::vector<std::string> args = {"run", "--routine", "GM07"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("examples/alcohols_water.json");
    const Result r = vorax(args);
    for (const std::string& line : lines(r.out)) {
      if (line.rfind("  ETHANOL", 0) == 0) return splitCells(line)[4];
    }
    return std::string("(no row)");
  };
  // (1 - 2.11) + (2.11 - 1.97) * 5 = -1.11 + 0.70 = -0.41. The sum in binary is slightly off, and
  // this shows only when 17 digits are printed.
  EXPECT_EQ(l({}), "-0.41 <- 0");
  EXPECT_EQ(l({"--digits", "17"}), "-0.41000000000000036 <- 0");
  EXPECT_EQ(l({"--exact"}), "-0.41000000000000036 <- 0");
  EXPECT_EQ(l({"--digits", "1"}), "-0.4 <- 0");
  // At least one significant digit is required; 0 is refused as bad usage.
  EXPECT_EQ(vorax({"run", "--digits", "0", "examples/alcohols_water.json"}).status, 2);
  // JSON is exact whatever the text shows.
  const Json doc = Json::parse(
      vorax({"run", "--json", "--digits", "2", "--routine", "GM07", "examples/alcohols_water.json"})
          .out);
  // The expected value is computed here in the order given above. Another order of the same
  // formula could round differently in the last bits and fail a comparison this strict.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(
                doc["routines"][0]["tables"][0]["rows"][0]["cells"][3]["value"].get<double>()),
            std::bit_cast<std::uint64_t>((1 - 2.11) + (2.11 - 1.97) * 5));
}

TEST(Report, StrictSaysWhyOnStandardError) {
  const Result r = vorax({"run", "--strict", "examples/alcohols_water.json"});
  EXPECT_EQ(r.status, 1);
  // The reason goes to standard error and names how many warnings each routine printed, so it is
  // seen even when the report is redirected. A strict run with nothing to complain about leaves
  // standard error empty.
  EXPECT_EQ(r.err,
            "vorax: --strict: exit status 1: 2 warnings printed (VORAX_GM15 1 and VORAX_GM07 1)\n");
  EXPECT_EQ(vorax({"run", "--strict", "examples/unifac_water_ethanol_alkanes.json"}).err, "");
}

TEST(Report, ManyComponentsGiveAListNotMatrices) {
  const TempProblem p(nrtlProblem(30));
  const Result r = vorax({"run", p.path});
  ASSERT_EQ(r.status, 0) << r.err;
  // 435 pairs: 434 filled on the (i, j) side, (C1, C2) in conflict.
  EXPECT_NE(
      r.out.find(
          "VORAX_GM15  434 values filled from the other side; 1 conflict, the first side kept;"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("i \\ j"), std::string::npos);  // no matrix
  EXPECT_NE(
      r.out.find("\nchanged cells:\n  NRTL parameters: alpha (value 3), data set 1\n"
                 "    (C1, C2): 0.47 (kept)  conflict with (C2, C1); this first side's value kept\n"
                 "    (C1, C3): 0.3 -> 0.2  not given on this side; filled from (C3, C1)\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  ... and 396 more changed cells"), std::string::npos) << r.out;
  // Each line of the list form must fit in 100 columns, whatever the number of components.
  for (const std::string& line : lines(r.out)) EXPECT_LE(line.size(), 100U) << line;
  // --full gives the matrices.
  const Result full = vorax({"run", "--full", p.path});
  EXPECT_NE(full.out.find("i \\ j"), std::string::npos);
  EXPECT_EQ(full.out.find("more changed cells"), std::string::npos);
}

TEST(Report, GroupFractionsAreShownOnceNamingTheRoutines) {
  const Result r = vorax({"run", "cli/tests/problems/group_exponent.json"});
  EXPECT_NE(
      r.out.find("(the table below is written alike by VORAX_GM13G, VORAX_GM13L and VORAX_GM11VT)\n"
                 "group fraction, data set 1\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\ngroup fraction, data set 1: the same as under VORAX_GM13G\n"),
            std::string::npos);
  std::size_t tables = 0;
  // The comparison adds 1 for each line that is exactly the title. The line "group fraction, data
  // set 1: the same as under ..." is longer and does not count, so the total shows that the table
  // was printed once, under the first of the routines that write it.
  for (const std::string& line : lines(r.out)) tables += line == "group fraction, data set 1";
  EXPECT_EQ(tables, 1U);
}

}  // namespace

// ---- Command-line words, check --json and notes ---------------------------------------------

TEST(CommandLine, UnknownWordsAreNamedWithTheValidOnes) {
  // An empty argument list means vorax is started with its program name alone. Each message is
  // compared whole, so adding a subcommand or a check option means changing the lists quoted here.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"frobnicate"},
       "vorax: unknown subcommand \"frobnicate\"; the subcommands are run, check and demo (vorax "
       "--help tells more)\n"},
      {{}, "vorax: a subcommand is required: run, check or demo (vorax --help tells more)\n"},
      {{"check", "--frob", "examples/alcohols_water.json"},
       "vorax check: unknown option --frob; the options are --help, --max-size, --json\n"},
  };
  for (const auto& c : cases) {
    const Result r = vorax(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
  const Result emptyLibrary = vorax({"run", "--library", "", "examples/alcohols_water.json"});
  EXPECT_EQ(emptyLibrary.status, 2);
  EXPECT_EQ(emptyLibrary.out, "");
  EXPECT_EQ(emptyLibrary.err.rfind("--library: the path is empty; name the libvorax.so to load, "
                                   "or leave the option out\n",
                                   0),
            0U)
      << emptyLibrary.err;
}

TEST(Check, JsonGivesEachErrorWithPointerLineAndColumn) {
  const Result r = vorax({"check", "--json", "cli/tests/bad/misplaced.json"});
  // With --json the errors go to standard output as a document and standard error stays empty, but
  // the exit status is still 2, so a caller need not parse the output to learn that the file was
  // refused.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "");
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["valid"], false);
  ASSERT_GE(doc["errors"].size(), 2U);
  // "routines": ["GM15", "GM99"] on line 4: the second name's quote is in column 24.
  EXPECT_EQ(doc["errors"][0]["pointer"], "/routines/1");
  EXPECT_EQ(doc["errors"][0]["line"], 4);
  EXPECT_EQ(doc["errors"][0]["column"], 24);
  // {"pair": ["A", "B"], "dataset": 3, ...} on line 7, indented six: the 3 is in column 39.
  EXPECT_EQ(doc["errors"][1]["pointer"], "/nrtl/pairs/0/dataset");
  EXPECT_EQ(doc["errors"][1]["line"], 7);
  // Columns count from 1. After the indent of 6 come {"pair": with its blank (9), ["A", "B"] (10),
  // a comma and a blank (2) and "dataset": with its blank (11), which makes 38, so the value
  // starts at 39.
  EXPECT_EQ(doc["errors"][1]["column"], 39);
  // A syntax error has a place by position only.
  const Json syntax =
      Json::parse(vorax({"check", "--json", "cli/tests/bad/syntax_error.json"}).out);
  // The file could not be parsed, so there is no JSON pointer to give, and the key is present with
  // the value null.
  EXPECT_EQ(syntax["errors"][0]["pointer"], nullptr);
  EXPECT_EQ(syntax["errors"][0]["line"], 4);
  EXPECT_EQ(syntax["errors"][0]["column"], 3);
  const Json valid =
      Json::parse(vorax({"check", "--json", "examples/wilson_ethanol_water.json"}).out);
  EXPECT_EQ(valid["valid"], true);
  EXPECT_EQ(valid["components"], 2);
  // A valid file still has an "errors" key, holding an empty array, so a reader need not test for
  // it.
  EXPECT_EQ(valid["errors"], Json::array());
  // A note found once the whole file is read has its line and column too: the alpha of
  // {"pair": ["WATER", "PROPANOL"], "v2": 823.5516, "alpha": 0.2937} on line 35, column 64.
  const Json noted = Json::parse(vorax({"check", "--json", "examples/alcohols_water.json"}).out);
  ASSERT_GE(noted["notes"].size(), 1U);
  EXPECT_EQ(noted["notes"][0]["pointer"], "/nrtl/pairs/3/alpha");
  EXPECT_EQ(noted["notes"][0]["line"], 35);
  // With an indent of 6, the text up to the number is 57 characters long, from {"pair": up to and
  // including "alpha": and its blank, so the value starts at 6 + 57 + 1 = 64.
  EXPECT_EQ(noted["notes"][0]["column"], 64);
}

TEST(Check, NotesTellWhereTheLibrarysRulesWillSurprise) {
  const Scratch scratch;
  const std::string file = scratch.write(
      "notes.json",
      problemText(3,
                  "\"nrtl\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"alpha\": 0.3}, "
                  "{\"pair\": [\"C2\", \"C1\"], \"alpha\": 0.45}, {\"pair\": [\"C1\", \"C3\"], "
                  "\"alpha\": 0.2}, {\"pair\": [\"C3\", \"C1\"], \"alpha\": 0.47}]}, "
                  "\"wilson\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"a\": 1, \"tlower\": "
                  "300}]}, \"uniquac\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"a\": 0}]}"));
  const Result r = vorax({"check", file});
  // Notes do not make a file invalid: the status stays 0 and they follow the "valid" line on
  // standard output. The whole list is compared, so both their wording and their order are fixed.
  // A given alpha of 0.3 cannot be told from one left out, because 0.3 is also what an alpha that
  // was not given holds before the routine runs.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{
                file + ": valid: 3 components, 1 data set; routines to run: VORAX_GM15 "
                       "VORAX_GM03I VORAX_GM07",
                "note: " + file +
                    ": /wilson/pairs/0/tlower: tlower is given without tupper: VORAX_GM03I takes "
                    "tupper as 0 and makes the upper check of ln A at 10 K (tupper + 10)",
                "note: " + file +
                    ": /nrtl/pairs/0/alpha: alpha 0.3 of pair (C1, C2) is within the symmetry "
                    "tolerance of 0.3, which VORAX_GM15 counts as not given: it replaces it with "
                    "0.45, the value of pair (C2, C1)",
                "note: " + file +
                    ": /nrtl/pairs/3/alpha: pair (C1, C3) gives alpha 0.2 and pair (C3, C1) "
                    "gives 0.47: VORAX_GM15 keeps 0.2 on both sides (the side whose first "
                    "component comes first in the list) and warns",
                "note: " + file +
                    ": /uniquac: every pair coefficient (a, b, c, d, e) is zero or not given: "
                    "VORAX_GM07 will warn that all binary parameters are zero"}));
}

// ---- Pair entries from CSV tables --------------------------------------------------------------

// The report of a run without what names the problem file.
Json runReport(const std::string& file) {
  const Result r = vorax({"run", "--json", file});
  EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  Json doc = Json::parse(r.out);
  // The path and the notes may differ between a CSV problem and its JSON counterpart although the
  // run is the same, so both are left out before the reports are compared.
  doc.erase("problem");
  doc.erase("notes");
  return doc;
}

TEST(Csv, ATableGivesTheSameRunAsTheJsonEntries) {
  // The bundled example in the data-bank layout, one row per unordered pair.
  EXPECT_EQ(runReport("examples/nrtl_alcohols_water_csv.json"),
            runReport("examples/nrtl_alcohols_water.json"));
  // The entry layout, one row per ordered pair with the keys of a pair entry, two data sets.
  const Scratch scratch;
  // The table packs several reading rules into two rows: CRLF line ends, an empty dataset cell, a
  // quoted number and a blank last line. Its JSON counterpart leaves "dataset" out of the first
  // pair, so the empty cell must mean the default and not an error.
  scratch.write("entries.csv",
                "i,j,dataset,v1,alpha\r\nA,B,,1.5,0.2\r\nB,A,2,-0.25,\"0.47\"\r\n\r\n");
  const std::string head =
      "{\"datasets\": 2, \"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"nrtl\": {";
  // The table is named without a directory and is found beside the problem file, not in the
  // working directory, which is the source tree.
  const Json fromCsv =
      runReport(scratch.write("csv.json", head + "\"pairs_csv\": \"entries.csv\"}}"));
  const Json fromJson = runReport(scratch.write(
      "json.json", head + "\"pairs\": [{\"pair\": [\"A\", \"B\"], \"v1\": 1.5, \"alpha\": 0.2}, "
                          "{\"pair\": [\"B\", \"A\"], \"dataset\": 2, \"v1\": -0.25, \"alpha\": "
                          "0.47}]}}"));
  EXPECT_EQ(fromCsv, fromJson);
}

TEST(Csv, BadTablesGetLocatedErrors) {
  const Scratch scratch;
  const std::string head = "{\"components\": [{\"id\": \"A\"}, {\"id\": \"B\"}], \"nrtl\": {";
  const struct {
    std::string table;
    std::string extra;  // more of the nrtl section
    std::string message;
  } cases[] = {
      {"i;j;alpha\nA;B;0,2\n", "",
       ":1:1: the columns are separated by semicolons; vorax reads "
       "comma-separated tables (RFC 4180): separate them with commas "
       "and write decimal points, not commas"},
      {"i,j,alpha\nA,B,0,2\n", "",
       ":2:7: the row has 4 fields and the header 3; is a decimal comma splitting a number? "
       "write 0.3, not 0,3 (or quote text that holds a comma)"},
      {"i,j,alpha\nA,B,\"0,2\"\n", "",
       ":2:5: \"0,2\" is not a number; write the decimal point as '.', not ','"},
      {"i,j,alfa\n", "",
       ":1:5: unknown column \"alfa\"; the columns are i, j, dataset, v1, v2, "
       "alpha, v4, v5, v6, v7, v8, source, notes (or, one row per unordered "
       "pair, each value name with _ij and _ji)"},
      {"i,j,v1\nA,C,1\n", "", ":2:3: unknown component \"C\"; the components are \"A\", \"B\""},
      {"i,j,v1\nA,B,\"1\n", "", ":2:5: a quoted field is not closed (a double quote is missing)"},
      {"i,j,v1\nA,B,1e999\n", "", ":2:5: \"1e999\" is beyond the range of a 64-bit real"},
      {"i,j,v1\nA,B,1\n", "\"pairs\": [{\"pair\": [\"A\", \"B\"], \"v2\": 1}], ",
       ":2:1: pair (A, B) of the NRTL parameters is given twice for data set 1 (also at "
       "/nrtl/pairs/0)"},
  };
  // Positions count lines and columns within the table. In "A,B,0,2" the fourth field, the first
  // one beyond a header of three, starts at column 7. A quoted field is located at its opening
  // quote, column 5 in A,B,"0,2".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    scratch.write("t.csv", c.table);
    const Result r =
        vorax({"check", scratch.write("p.json", head + c.extra + "\"pairs_csv\": \"t.csv\"}}")});
    EXPECT_EQ(r.status, 2);
    // The message starts with the table's path and not the problem file's, since that is where the
    // fault has to be corrected.
    EXPECT_EQ(r.err, scratch.path("t.csv") + c.message + "\n");
  }
  // The table is opened as the problem file is: a directory is refused, a missing one named.
  const Result dir = vorax({"check", scratch.write("d.json",
                                                   "{\"components\": [], \"nrtl\": "
                                                   "{\"pairs_csv\": \".\"}}")});
  EXPECT_EQ(dir.err, scratch.path(".") + ": is a directory, not a regular file\n");
  // A table lies beside the problem file or below its directory, never elsewhere.
  for (const std::string elsewhere : {"/etc/hostname", "../t.csv", "sub/../../t.csv"}) {
    const Result away = vorax({"check", scratch.write("e.json",
                                                      "{\"components\": [], \"nrtl\": "
                                                      "{\"pairs_csv\": \"" +
                                                          elsewhere + "\"}}")});
    // "sub/../../t.csv" starts below the directory but ends above it: down into sub, back up, and
    // up once more. It must be refused like the plain "../t.csv", and the message points at the
    // pairs_csv key, not at a place in a table.
    EXPECT_EQ(away.status, 2) << elsewhere;
    EXPECT_NE(away.err.find(": /nrtl/pairs_csv: the CSV table"), std::string::npos) << away.err;
  }
  const Result missing = vorax({"check", scratch.write("m.json",
                                                       "{\"components\": [], \"nrtl\": "
                                                       "{\"pairs_csv\": \"no.csv\"}}")});
  EXPECT_EQ(missing.err,
            scratch.path("no.csv") + ": cannot read the CSV table: No such file or directory\n");
}

#ifdef VORAX_CHROMIUM
namespace {

// ---- The HTML page, in a real browser ------------------------------------------------------

// Headless Chromium on a page from disk, with a profile of its own and nothing it would fetch
// or report by itself; the sandbox is left out only where it cannot run, as root.
Result chromium(const std::vector<std::string>& args) {
  char profile[] = "/tmp/vorax_cli_chromium_XXXXXX";
  EXPECT_NE(mkdtemp(profile), nullptr);
  // The browser runs under timeout, which ends it after 120 seconds and exits with a non-zero
  // status, so a page that never finishes fails the test instead of blocking it. The fresh profile
  // directory keeps runs apart from each other and from the user's own browser.
  std::vector<std::string> command = {"timeout",
                                      "120",
                                      VORAX_CHROMIUM,
                                      "--headless",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      std::string("--user-data-dir=") + profile};
  if (geteuid() == 0) command.push_back("--no-sandbox");
  command.insert(command.end(), args.begin(), args.end());
  // Only standard output is kept, as --dump-dom writes the page there.
  char outName[] = "/tmp/vorax_cli_chromium_out_XXXXXX";
  const int outFd = mkstemp(outName);
  Result r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);  // the browser's own chatter (no session bus, and the like)
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execvp, unlike the execv used for vorax, looks the program up in PATH, because "timeout" is
    // given without a directory.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(outFd);
  r.out = readFile(outName);
  unlink(outName);
  // The profile is removed only after waitpid has returned, when the browser started above has
  // ended.
  const std::string rm = std::string("rm -rf ") + profile;
  EXPECT_EQ(std::system(rm.c_str()), 0);
  return r;
}

// "&amp;" must come last. The text "&amp;lt;" stands for "&lt;": done last, the ampersand is
// restored and the result is left alone, but done first it would create "&lt;", which the next
// step would turn into "<". The search goes on one character after each replacement, so a restored
// '&' is not read again.
std::string unescapeHtml(std::string s) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
      s.replace(at, from.size(), to);
    }
  }
  return s;
}

// Loads a page in Chromium and checks, from what the page decoded, every grid cell's category
// against the run's JSON report; that the page loaded nothing; and takes a screenshot.
void checkPage(const std::vector<std::string>& run, const std::string& name) {
  // The page and its screenshot go to the test output directory and are not removed, so they can
  // be looked at after the run.
  const std::string page = std::string(VORAX_CLI_TEST_OUTPUT) + "/" + name + ".html";
  std::vector<std::string> html = run;
  // Inserted directly after the subcommand, so {"run", file} becomes run --html page file and
  // {"demo"} becomes demo --html page. The JSON run below is built the same way, so both describe
  // the same problem.
  html.insert(html.begin() + 1, {"--html", page});
  const Result written = vorax(html);
  ASSERT_EQ(written.status, 0) << written.err;
  std::vector<std::string> json = run;
  json.insert(json.begin() + 1, "--json");
  const Json doc = Json::parse(vorax(json).out);

  const std::string text = readFile(page);
  // Nothing in the page names anything outside it.
  for (const char* outside : {"http:", "https:", "src=", "@import", "url("}) {
    // Searched in the file as written, so even a reference the browser would not follow fails
    // here. A component name or title that contains one of these strings would fail as well.
    EXPECT_EQ(text.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(text.find("Content-Security-Policy\" content=\"default-src 'none';"),
            std::string::npos);

  // The "#verify" fragment asks the page to write what it decoded into the element searched for
  // below. The dump is taken from the document after its script has run, so a missing element
  // means that the script did not get that far.
  const Result dom = chromium({"--dump-dom", "file://" + page + "#verify"});
  ASSERT_EQ(dom.status, 0);
  const std::string open = "<pre id=\"vorax-verify\">";
  const auto start = dom.out.find(open);
  ASSERT_NE(start, std::string::npos) << "the page's script did not finish:\n"
                                      << dom.out.substr(0, 2000);
  const auto end = dom.out.find("</pre>", start);
  // The dump is HTML, in which the JSON's special characters are written as entities; they must be
  // turned back before parsing.
  const Json seen =
      Json::parse(unescapeHtml(dom.out.substr(start + open.size(), end - start - open.size())));
  EXPECT_EQ(seen["resources"], 0);  // no request left the page
  EXPECT_EQ(seen["done"], true);

  // The grids of the page are the pair tables of the report, in order.
  std::size_t grid = 0;
  std::size_t cells = 0;
  for (const Json& routine : doc["routines"]) {
    for (const Json& table : routine["tables"]) {
      // Only tables with this corner are pair matrices; the others have no grid in the page. The
      // counter moves on only for these, so it keeps step with the page's own list.
      if (table["corner"] != "i \\ j") continue;
      ASSERT_LT(grid, seen["grids"].size());
      const Json& g = seen["grids"][grid++];
      EXPECT_EQ(g["routine"], routine["routine"]);
      EXPECT_EQ(g["title"], table["title"]);
      const std::string cats = g["cats"];
      const std::size_t n = table["rows"].size();
      ASSERT_EQ(cats.size(), n * n) << table["title"];
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
          const Json& cell = table["rows"][i]["cells"][j];
          // The page gives one letter per cell, row by row: with n = 3, cell (1, 2) is letter 1 *
          // 3 + 2 = 5. The letter is the first of the category's name, with "not-part" for null
          // cells, so the comparison works only while every category starts with a different
          // letter.
          const std::string key = cell.is_null() ? "not-part" : cell["category"].get<std::string>();
          ASSERT_EQ(cats[i * n + j], key[0]) << table["title"] << ", cell " << i << ", " << j;
          ++cells;
        }
      }
    }
  }
  // The loop shows that every pair table has its grid; this shows that the page has no grid beyond
  // those.
  EXPECT_EQ(grid, seen["grids"].size());
  EXPECT_GT(cells, 0U);

  const std::string shot = std::string(VORAX_CLI_TEST_OUTPUT) + "/" + name + ".png";
  // The output directory outlives the test, so a picture from an earlier run could otherwise pass
  // for a new one.
  unlink(shot.c_str());
  const Result screenshot =
      chromium({"--screenshot=" + shot, "--window-size=1200,1800", "file://" + page});
  EXPECT_EQ(screenshot.status, 0);
  // The first eight bytes of every PNG file are this fixed signature, so a missing, empty or
  // cut-off file fails.
  EXPECT_EQ(readFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << shot;
}

TEST(Browser, DemoPageShowsTheCategoriesOfTheJsonReport) { checkPage({"demo"}, "demo"); }

// 100 components make 4950 pairs and a 100 by 100 grid, far more than the text report would show
// as matrices.
TEST(Browser, HundredComponentPageShowsTheCategoriesOfTheJsonReport) {
  const TempProblem p(nrtlProblem(100));
  checkPage({"run", p.path}, "nrtl_100");
}

}  // namespace
#endif

namespace {

// ---- CSV tables out ------------------------------------------------------------------------

std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (quoted) {
      if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
        fields.back() += '"';
        ++k;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(CsvOut, EachChangedTableIsAFileWithTheJsonReportsCells) {
  char dir[] = "/tmp/vorax_cli_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // A directory that does not exist yet, so vorax has to create it; the next test passes one that
  // does.
  const std::string out = std::string(dir) + "/tables";
  const Result r = vorax({"run", "--csv", out, "examples/alcohols_water.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\ncsv: 12 tables written to " + out + "\n"), std::string::npos) << r.out;
  const Json doc = Json::parse(vorax({"run", "--json", "examples/alcohols_water.json"}).out);

  // NRTL: one row per ordered pair of different components, alpha and value 4 side by side.
  const std::string text = readFile(out + "/VORAX_GM15_NRTL_parameters.csv");
  const std::vector<std::string> rows = lines(text);
  // Three components give 3 * 2 = 6 ordered pairs, and the header makes 7 rows. They follow the
  // component list, with the diagonal left out, so row 4 is (PROPANOL, WATER) and row 6 is (WATER,
  // PROPANOL).
  ASSERT_EQ(rows.size(), 7U);
  EXPECT_EQ(rows[0],
            "dataset,i,j,alpha,alpha_before,alpha_category,value 4,value 4_before,value "
            "4_category\r");
  // The "_before" field is empty when the cell did not change, which keeps it distinct from a
  // former value of 0.
  EXPECT_EQ(rows[4], "1,PROPANOL,WATER,0.5081,,kept,0,,absent\r");
  EXPECT_EQ(rows[6], "1,WATER,PROPANOL,0.5081,0.2937,overwritten,0,,absent\r");
  // Every cell of the file is the JSON report's, bit for bit, with its category.
  const Json& tables = doc["routines"][0]["tables"];
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string> f = csvFields(rows[k]);
    ASSERT_EQ(f.size(), 9U);
    std::size_t i = 0;
    std::size_t j = 0;
    // Finds the row and column by component identifier, because the file skips the diagonal and a
    // row's number does not give its cell directly.
    for (std::size_t c = 0; c < doc["components"].size(); ++c) {
      if (doc["components"][c]["id"] == f[1]) i = c;
      if (doc["components"][c]["id"] == f[2]) j = c;
    }
    for (std::size_t t = 0; t < 2; ++t) {
      const Json& cell = tables[t]["rows"][i]["cells"][j];
      // Three fields per quantity follow dataset, i and j: alpha is in fields 3 to 5 and value 4
      // in fields 6 to 8, nine in all. For t = 1 the value is field 3 + 3 = 6. The exact match
      // holds without --exact on the command line, so the CSV numbers do not depend on the digits
      // the text report shows.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(f[3 + 3 * t].c_str(), nullptr)),
                std::bit_cast<std::uint64_t>(cell["value"].get<double>()));
      EXPECT_EQ(f[4 + 3 * t].empty(), !cell.contains("before"));
      EXPECT_EQ(f[5 + 3 * t], cell["category"]);
    }
  }
  // Per-component quantities, a file each; the group fractions with their groups.
  EXPECT_EQ(lines(readFile(out + "/VORAX_GM07_l.csv"))[1],
            "1,ETHANOL,-0.41000000000000036,0,set\r");
  EXPECT_EQ(lines(readFile(out + "/VORAX_GM11PS_group_fraction.csv"))[0],
            "dataset,component,group,group fraction,group fraction_before,group "
            "fraction_category\r");
  // A table the routine left as it was has no file.
  EXPECT_FALSE(std::ifstream(out + "/VORAX_GM07_r.csv").good());
  EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

}  // namespace

namespace {

// A component named like a formula must not become one when a spreadsheet opens the table.
TEST(CsvOut, NamesThatLookLikeFormulasStayText) {
  const TempProblem p(
      "{\"components\": [{\"id\": \"=1+1\"}, {\"id\": \"B\"}], \"nrtl\": {\"pairs\": "
      "[{\"pair\": [\"=1+1\", \"B\"], \"alpha\": 0.2}]}}");
  char dir[] = "/tmp/vorax_cli_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The directory exists already and is accepted as it is, so the file appears directly in it.
  ASSERT_EQ(vorax({"run", "--csv", dir, p.path}).status, 0);
  const std::vector<std::string> rows =
      lines(readFile(std::string(dir) + "/VORAX_GM15_NRTL_parameters.csv"));
  ASSERT_EQ(rows.size(), 3U);
  // The leading apostrophe makes a spreadsheet take the cell as text. It is added in both name
  // columns, and only to the name that begins with '=', so B stays as it is.
  EXPECT_EQ(rows[1], "1,'=1+1,B,0.2,,untouched,0,,absent\r");
  EXPECT_EQ(rows[2], "1,B,'=1+1,0.2,0.3,filled,0,,absent\r");
  EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

}  // namespace

TEST(Input, OutOfMemoryIsStatusTwoWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
  const Scratch scratch;
  // 50 components and 2000 data sets: 8 values for each of 2500 pairs in each data set, 320 MB
  // of NRTL parameters, under a limit of 256 MiB of address space.
  const std::string big = "{\"datasets\": 2000, " + problemText(50, "").substr(1);
  // This file has NRTL entries, so the arrays are needed while the problem is still being read,
  // and `check` alone runs out of memory. The other file has no such section and only names the
  // routine, so it fails when it is run, with a different message.
  const std::string reading = scratch.write(
      "reading.json", big.substr(0, big.size() - 1) +
                          ", \"nrtl\": {\"pairs\": [{\"pair\": [\"C1\", \"C2\"], \"v1\": 1}]}}");
  const std::string running =
      scratch.write("running.json", big.substr(0, big.size() - 1) + ", \"routines\": [\"GM15\"]}");
  // 256 * 1048576 = 268,435,456 bytes, below the 2000 * 2500 * 8 values of 8 bytes each,
  // 320,000,000 bytes, that the parameters take. The program must therefore fail on every machine,
  // however much memory it has.
  const std::uint64_t limit = 256u << 20;
  const Result read = vorax({"check", reading}, "/dev/null", limit);
  EXPECT_EQ(read.status, 2);
  EXPECT_EQ(read.err, reading +
                          ": out of memory while reading the problem file; it needs more memory "
                          "than this process may use\n");
  for (const char* mode : {"--json", "--guarded"}) {
    SCOPED_TRACE(mode);
    const Result run = vorax({"run", mode, running}, "/dev/null", limit);
    EXPECT_EQ(run.status, 2);
    // Nothing may have been printed when the memory runs out, so a reader of the JSON never gets
    // half a document.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vorax: out of memory: this problem needs more memory than this process may use\n");
  }
#endif
}
