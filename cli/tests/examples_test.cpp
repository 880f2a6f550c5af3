// Every bundled example and test problem through `vorax run`, `check` and `demo`, against its
// reviewed output.
#include "support.hpp"

namespace {

// ---- Every example and test problem against its reviewed output ---------------------------

struct Case {
  const char* problem;
  // The file name also becomes the test's name suffix through caseName, so it must differ between
  // cases: gtest rejects duplicate parameter names.
  const char* golden;
};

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
    {"cli/tests/problems/observed_categories.json", "observed_categories.txt"},
};

// Each TEST_P below runs once per entry of kCases, so 11 problems and 4 tests give 44 test runs.
class Examples : public ::testing::TestWithParam<Case> {};

TEST_P(Examples, RunGivesTheReviewedOutput) {
  const Result r = vorax({"run", GetParam().problem});
  EXPECT_EQ(r.status, 0) << r.err;
  // A successful run must also leave standard error empty, so a stray message there fails the
  // test.
  EXPECT_EQ(r.err, "");
  expectGolden(r.out, GetParam().golden);
}

// Every array between inaccessible pages: the routines stay inside them and do the same.
TEST_P(Examples, GuardedRunGivesTheSameOutput) {
  const Result r = vorax({"run", "--guarded", GetParam().problem});
  EXPECT_EQ(r.status, 0) << r.err;
  // This is the golden file of the unguarded run, so guarding may not alter a single shown value.
  expectGolden(r.out, GetParam().golden);
}

TEST_P(Examples, CheckAcceptsIt) {
  const Result r = vorax({"check", GetParam().problem});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only the path and the verdict are fixed; what follows "valid: " may vary from problem to
  // problem.
  EXPECT_NE(r.out.find(std::string(GetParam().problem) + ": valid: "), std::string::npos);
}

// ---- The JSON document holds what the tables show -------------------------------------------

// The value a table's text stands for, bit for bit.
std::uint64_t parsed(const std::string& text, double marker) {
  // Results are compared as bits because NaN never equals itself as a double, while 0 and -0 do
  // compare equal.
  if (text == "missing") return std::bit_cast<std::uint64_t>(marker);
  if (text == "-missing") return std::bit_cast<std::uint64_t>(-marker);
  if (text == "NaN") return std::bit_cast<std::uint64_t>(std::nan(""));
  // The negated NaN differs from "NaN" in its sign bit, so the two spellings stay distinct.
  if (text == "-NaN") return std::bit_cast<std::uint64_t>(-std::nan(""));
  return std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr));
}

std::uint64_t jsonBits(const Json& v) {
  // JSON has no number for NaN, so such a value can only arrive as a string. The marker 0 matters
  // only for the texts "missing" and "-missing".
  if (v.is_string()) return parsed(v.get<std::string>(), 0);
  return std::bit_cast<std::uint64_t>(v.get<double>());
}

// With --exact every number of the text tables is the JSON document's, bit for bit. A table that
// repeats an earlier routine's ("same_as") is shown once, under the first.
TEST_P(Examples, JsonHoldsTheNumbersOfTheTables) {
  const Result text = vorax({"run", "--exact", GetParam().problem});
  const Result json = vorax({"run", "--json", GetParam().problem});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json doc = Json::parse(json.out);
  const double marker = doc["host"]["missing_value_marker"].get<double>();
  const std::vector<std::string> out = lines(text.out);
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
      // The component table's heads are the model's words (q'), its columns in the document the
      // values' names (q_prime); the other tables' columns are the same in both.
      if (table.contains("array")) {
        ASSERT_EQ(splitCells(out[++at]), header) << title;
      } else {
        ASSERT_EQ(splitCells(out[++at]).size(), header.size()) << title;
      }
      for (std::size_t r = 0; r < table["rows"].size(); ++r) {
        const std::string label = table["rows"][r];
        const std::vector<std::string> cells = splitCells(out[++at]);
        ASSERT_EQ(cells.size(), table["columns"].size() + 1) << title << ": " << out[at];
        EXPECT_EQ(cells[0], label);
        for (std::size_t k = 0; k + 1 < cells.size(); ++k) {
          const Json cell = cellAt(table, r, k);
          const std::string& shown = cells[k + 1];
          SCOPED_TRACE(title + ", row " + label + ": " + shown);
          if (!cell.contains("value")) {
            // Left alone ("-"), or neither given nor changed: nothing to compare but that.
            if (cell["category"] == "not-part") {
              EXPECT_EQ(shown, "-");
            } else {
              EXPECT_EQ(shown.find(" <- "), std::string::npos);
            }
            continue;
          }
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
  EXPECT_GT(cellsCompared, 0U);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.golden;
  name = name.substr(0, name.find('.'));
  for (char& c : name) {
    // gtest accepts only letters, digits and underscores in a parameter name. The cast is needed
    // because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cli, Examples, ::testing::ValuesIn(kCases), caseName);

TEST(Demo, RunsTheRichestExample) {
  const Result r = vorax({"demo"});
  EXPECT_EQ(r.status, 0) << r.err;
  expectGolden(r.out, "demo.txt");
  const Result run = vorax({"run", "examples/alcohols_water.json"});
  EXPECT_EQ(r.out, "vorax demo: examples/alcohols_water.json\n\n" + run.out);
}

// The README's example problem gives the output the README shows.
TEST(Readme, ExampleGivesTheOutputShown) {
  const std::string readme = readFile(kSource + "/README.md");
  const auto section = readme.find("## The vorax command line");
  ASSERT_NE(section, std::string::npos);
  // Returns the text between an opening fence line and its closing fence, plus the closing fence's
  // position. With "```json" at 100 and the end at 150, the text starts at 108 and has 150 - 100 -
  // 7 - 1 = 42 characters. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  auto block = [&](const std::string& fence, std::size_t from) {
    const auto start = readme.find(fence + "\n", from);
    const auto end = readme.find("```\n", start + fence.size() + 1);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return std::make_pair(readme.substr(start + fence.size() + 1, end - start - fence.size() - 1),
                          end);
  };
  const auto [problem, afterProblem] = block("```json", section);
  // The search resumes where the problem's block ended, so this is the first text block after it.
  const auto [output, afterOutput] = block("```text", afterProblem);
  char name[] = "/tmp/vorax_cli_readme_XXXXXX.json";
  // The 5 is the length of ".json", which mkstemps keeps while it replaces the six X in place;
  // hence the writable array.
  const int fd = mkstemps(name, 5);
  ASSERT_EQ(write(fd, problem.data(), problem.size()), static_cast<ssize_t>(problem.size()));
  close(fd);
  const Result r = vorax({"run", name});
  unlink(name);
  EXPECT_EQ(r.status, 0) << r.err;
  // The block keeps its final newline, so the README must show the complete output, not an
  // excerpt.
  EXPECT_EQ(r.out, output);
}

}  // namespace
