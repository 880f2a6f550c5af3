// Every routine against its definition-order procedure (tests/reference/equivalence.hpp): the
// input picks the routine, the size of the case and the seed from which the host state and the
// services' answers and changes are drawn; the library's run and the reference's must leave and
// do exactly the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reference/equivalence.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::equivalence;
  if (size < 1) return 0;
  const auto& all = routines();
  const Routine routine = all[data[0] % all.size()];
  const std::size_t sizeChoice = (data[0] / all.size()) % 8;
  const Size caseSize = sizeChoice == 0 ? Size::Large : sizeChoice == 1 ? Size::Quiet : Size::Small;
  // The rest of the input, folded into the seed (FNV-1a).
  std::uint64_t seed = 0xcbf29ce484222325ULL;
  for (std::size_t k = 1; k < size; ++k) seed = (seed ^ data[k]) * 0x100000001b3ULL;
  const std::string library = outcome(routine, seed, Run::Library, caseSize);
  const std::string reference = outcome(routine, seed, Run::Reference, caseSize);
  if (library != reference) {
    std::fprintf(stderr, "%s differs from its definition-order procedure (seed %llu)\n",
                 name(routine).c_str(), static_cast<unsigned long long>(seed));
    std::fprintf(stderr, "--- library\n%s--- reference\n%s", library.c_str(), reference.c_str());
    std::abort();
  }
  return 0;
}
