// Fuzz target: the vorax command line's problem-file reader. Any text is read as a problem
// file; what must hold for every input:
//   - the reading ends, with an error for every refused file and none for an accepted one, at
//     most the fixed number of errors shown, each one line of printable text naming the file;
//   - reading the same text again gives the same errors and notes;
//   - an accepted problem fills a host whose arrays hold, cell for cell and bit for bit, the
//     values the file gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reading/load.hpp"
#include "run/filled_host.hpp"

namespace {

using namespace vorax::cli;

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property failed: %s: %s\n", what, detail.c_str());
  std::abort();
}

std::string lines(const LoadResult& r) {
  std::string out;
  for (const std::string& e : r.errorLines()) out += e + "\n";
  for (const Diagnostic& n : r.problem.notes) out += "note " + n.text() + "\n";
  return out;
}

void checkMessages(const LoadResult& r) {
  if (r.ok != r.errors.empty()) fail("an error exactly for a refused file", lines(r));
  if (r.errors.size() > kMaxErrorsShown) fail("at most the errors shown", lines(r));
  // An error names the problem file, or the CSV table the problem names (by whatever path the
  // problem gives it, ".csv" or not).
  for (const Diagnostic& d : r.errors) {
    const bool namesProblem = d.file == "fuzz.json" && d.text().rfind("fuzz.json", 0) == 0;
    if (!namesProblem && d.file.empty()) fail("each error names its file", d.text());
  }
  for (const std::string& e : r.errorLines()) {
    for (unsigned char c : e) {
      if (c < 0x20 || c == 0x7f) fail("each error is one line of printable text", e);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadOptions options;
  options.maxMemory = 64u << 20;  // problems the fuzzer can afford to fill
  options.maxBytes = 1u << 20;    // and tables it names
  const LoadResult first = parseProblem(text, "fuzz.json", options);
  checkMessages(first);
  const LoadResult again = parseProblem(text, "fuzz.json", options);
  if (lines(first) != lines(again)) fail("the same reading twice", lines(first) + lines(again));
  if (!first.ok) return 0;

  const Problem& p = first.problem;
  Problem filled = p;  // the host releases the values it takes; they are compared with p's
  const FilledHost host(filled, vorax::refhost::Mode::Plain);
  for (const PlacedArray& placed : host.arrays()) {
    const ArraySpec& a = *placed.array;
    if (a.source.empty()) continue;
    auto given = p.values.find(sourceKey(*placed.routine, a));
    if (given == p.values.end()) continue;
    const GivenValues& g = given->second;
    for (std::size_t k = 0; k < g.x.size() && k < placed.block.size(); ++k) {
      if (!g.given[k]) continue;
      const std::int64_t cell = placed.block.integer(static_cast<vorax::cli::Index>(k) + 1);
      std::int64_t bits;
      const double x = g.x[k];
      std::memcpy(&bits, &x, sizeof bits);
      if (cell != bits) fail("the host holds the values given", std::string(a.title));
    }
  }
  return 0;
}
