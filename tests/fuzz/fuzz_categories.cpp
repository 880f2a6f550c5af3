// Fuzz target: the command line's categories against what the library did. The input's bytes
// choose a problem of one of the routines that reconcile or complete pairs, its values from the
// palette of edge values (cli/tests/category_problems.hpp), and host settings under which the
// library warns less. What must hold for every input (cli/tests/category_checks.hpp):
//   - every cell's category agrees with the warnings the library printed and the cells it
//     changed;
//   - with every warning printed, the conflict rule finds exactly the pairs warned about;
//   - with the gate declining or the suppression switch on, the categories are the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reading/load.hpp"
#include "run/loader.hpp"
#include "tests/category_checks.hpp"
#include "tests/category_problems.hpp"

namespace {

using namespace vorax::cli;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property failed: %s:\n%s\n", what, detail.c_str());
  std::abort();
}

// Every cell's category of every routine the problem runs, and the checks' findings.
std::vector<Category> observe(const std::string& text) {
  static Library library(VORAX_LIBRARY);
  const LoadResult loaded = parseProblem(text, "fuzz.json", {});
  if (!loaded.ok) fail("a generated problem is read", text);
  Problem p = loaded.problem;
  const FilledHost host(p, vorax::refhost::Mode::Plain);
  const Dims d = p.dims();
  std::vector<Category> cells;
  for (const RoutineSpec* r : p.routines) {
    void* entry = library.routine(r->name);
    if (entry == nullptr) fail("the routine is found", library.error());
    const RoutineRun run = runRoutine(p, host, *r, entry);
    const Classifier c(p, host, run);
    const std::string found = checks::disagreements(p, run, c);
    if (!found.empty()) fail("categories agree with the library", found + text);
    const bool allPrinted = run.prints.size() == run.gateCalls.size() &&
                            p.host.suppressionSwitch != 100 && !run.gateCalls.empty();
    if (allPrinted && c.conflictsByRule() != c.pairWarnings()) {
      fail("the rule finds the pairs warned about", text);
    }
    for (const ArraySpec& a : r->arrays) {
      if (a.layout != Layout::Pair || a.show == Show::Never) continue;
      for (Index s = 1; s <= d.nset; ++s) {
        for (int v : a.shownValues) {
          for (Index i = 1; i <= d.n; ++i) {
            for (Index j = 1; j <= d.n; ++j)
              cells.push_back(c.classify(a, {.s = s, .i = i, .j = j, .v = v}));
          }
        }
      }
    }
  }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytesFrom = [&](std::size_t start) {
    return [data, size, at = start](std::uint32_t k) mutable -> std::uint32_t {
      const std::uint8_t b = at < size ? data[at] : 0;
      ++at;
      return b % k;
    };
  };
  const auto& models = checks::models();
  const checks::Model& model = models[size > 0 ? data[0] % models.size() : 0];
  const std::uint32_t variant = size > 1 ? data[1] : 0;
  const std::string all = checks::randomProblem(model, bytesFrom(2), "");
  const std::string fewer = checks::randomProblem(
      model, bytesFrom(2), checks::quieterHost([&](std::uint32_t k) { return variant % k; }));
  if (observe(all) != observe(fewer)) fail("the same categories with fewer warnings", fewer);
  return 0;
}
