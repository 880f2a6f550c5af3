// Each cell's category against what the library did, in this process: random problems of every
// routine that reconciles or completes pairs, run on the reference host, classified, and held
// against the warnings the library printed and the cells whose bits it changed
// (category_checks.hpp). Then the same problems with a gate that declines warnings and with the
// suppression switch: the library's results never depend on its gate, and neither do the
// categories. And the three cases where a classification by restated rules once disagreed with
// the library.
#include <gtest/gtest.h>

#include <random>

#include "category_checks.hpp"
#include "category_problems.hpp"
#include "reading/load.hpp"
#include "run/loader.hpp"

namespace vorax::cli {
namespace {

struct Observed {
  Problem problem;
  std::vector<std::vector<Category>> categories;  // per routine, every cell of its pair arrays
  std::string disagreements;
  std::size_t gateCalls = 0;
  std::size_t prints = 0;
  bool ruleHolds = true;  // with every warning printed, the rule finds the warned pairs
};

Library& library() {
  static Library loaded(VORAX_LIBRARY);
  return loaded;
}

Observed observe(const std::string& text) {
  Observed o;
  const LoadResult loaded = parseProblem(text, "random.json", {});
  if (!loaded.ok) {
    std::string why;
    for (const std::string& e : loaded.errorLines()) why += e + "\n";
    ADD_FAILURE() << why << text;
    return o;
  }
  o.problem = loaded.problem;
  const FilledHost host(o.problem, refhost::Mode::Plain);
  const Dims d = o.problem.dims();
  for (const RoutineSpec* r : o.problem.routines) {
    void* entry = library().routine(r->name);
    if (entry == nullptr) {
      ADD_FAILURE() << library().error();
      continue;
    }
    const RoutineRun run = runRoutine(o.problem, host, *r, entry);
    const Classifier c(o.problem, host, run);
    o.disagreements += checks::disagreements(o.problem, run, c);
    o.gateCalls += run.gateCalls.size();
    o.prints += run.prints.size();
    if (run.prints.size() == run.gateCalls.size() && !run.gateCalls.empty() &&
        c.conflictsByRule() != c.pairWarnings()) {
      o.ruleHolds = false;
    }
    std::vector<Category> cells;
    for (const ArraySpec& a : r->arrays) {
      if (a.layout != Layout::Pair || a.show == Show::Never) continue;
      for (Index s = 1; s <= d.nset; ++s) {
        for (int v : a.shownValues) {
          for (Index i = 1; i <= d.n; ++i) {
            for (Index j = 1; j <= d.n; ++j) {
              cells.push_back(c.classify(a, {.s = s, .i = i, .j = j, .v = v}));
            }
          }
        }
      }
    }
    o.categories.push_back(std::move(cells));
  }
  return o;
}

class Categories : public testing::TestWithParam<checks::Model> {};

}  // namespace

namespace checks {
void PrintTo(const Model& m, std::ostream* out) { *out << m.section; }
}  // namespace checks

namespace {

TEST_P(Categories, AgreeWithTheLibrarysWarningsAndChanges) {
  std::mt19937 engine(20261225);
  const checks::Pick pick = [&](std::uint32_t k) {
    return std::uniform_int_distribution<std::uint32_t>(0, k - 1)(engine);
  };
  std::size_t warned = 0;
  for (int round = 0; round < 1000; ++round) {
    const std::uint32_t seed = pick(1u << 30);
    std::mt19937 local(seed);
    const checks::Pick draw = [&](std::uint32_t k) {
      return std::uniform_int_distribution<std::uint32_t>(0, k - 1)(local);
    };
    const std::string text = checks::randomProblem(GetParam(), draw, "");
    const Observed all = observe(text);
    ASSERT_EQ(all.disagreements, "") << text;
    ASSERT_TRUE(all.ruleHolds) << "the rule misses a warned pair\n" << text;
    warned += all.gateCalls;
    // The same problem with fewer warnings issued: the same categories, cell for cell.
    const std::string quieter = checks::randomProblem(
        GetParam(),
        [&, copy = std::mt19937(seed)](std::uint32_t k) mutable {
          return std::uniform_int_distribution<std::uint32_t>(0, k - 1)(copy);
        },
        checks::quieterHost(draw));
    const Observed fewer = observe(quieter);
    ASSERT_EQ(fewer.disagreements, "") << quieter;
    ASSERT_EQ(fewer.categories, all.categories) << quieter;
  }
  const std::string section = GetParam().section;
  if (section != "ten_value_pairs" && section != "uniquac") {
    EXPECT_GT(warned, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, Categories, testing::ValuesIn(checks::models()),
                         [](const testing::TestParamInfo<checks::Model>& info) {
                           return std::string(info.param.section);
                         });

// The three cases, each one pair of one NRTL problem.
TEST(Categories, WhereRestatedRulesDisagreedWithTheLibrary) {
  const Observed o = observe(R"({"components": [{"id": "A"}, {"id": "B"}, {"id": "C"}],
    "nrtl": {"pairs": [
      {"pair": ["A", "B"], "alpha": 0.25}, {"pair": ["B", "A"], "alpha": "NaN"},
      {"pair": ["A", "C"], "v4": "NaN"}, {"pair": ["C", "A"], "v4": "NaN"},
      {"pair": ["B", "C"], "alpha": 0}, {"pair": ["C", "B"], "alpha": -0.0}]}})");
  ASSERT_EQ(o.categories.size(), 1u);
  EXPECT_EQ(o.disagreements, "");
  const auto& c = o.categories[0];
  auto at = [&](int v, int i, int j) {
    return c[static_cast<std::size_t>((v - 3) * 9 + (i - 1) * 3 + (j - 1))];
  };
  // alpha 0.25 against NaN: the library warns; a conflict, not a fill.
  EXPECT_EQ(at(3, 1, 2), Category::Kept);
  EXPECT_EQ(at(3, 2, 1), Category::Overwritten);
  // value 4 NaN on both sides: the library warns; a conflict, not "equal".
  EXPECT_EQ(at(4, 1, 3), Category::Kept);
  EXPECT_EQ(at(4, 3, 1), Category::Overwritten);
  // alpha 0 against -0: equal to the library, which writes 0 over the -0 without a warning.
  EXPECT_EQ(at(3, 2, 3), Category::Equal);
  EXPECT_EQ(at(3, 3, 2), Category::Filled);
  EXPECT_EQ(o.gateCalls, 2u);
}

}  // namespace
}  // namespace vorax::cli
