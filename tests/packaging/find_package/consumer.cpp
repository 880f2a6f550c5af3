// Runs the Wilson set-up of an installed vorax through the installed reference host: one pair
// in use and one far out of range, so that its orders, flags and a large ln A warning show the
// library at work. Exits with 1 on any difference, or if the library was not the installed one.
#include <link.h>
#include <vorax.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vorax/refhost.hpp>

namespace rh = vorax::refhost;

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("MISMATCH %s\n", what.c_str());
    ++failures;
  }
}

std::string loadedLibrary() {
  std::string path;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "/libvorax.so") == nullptr)
          return 0;
        *static_cast<std::string*>(data) = info->dlpi_name;
        return 1;
      },
      &path);
  return path;
}

}  // namespace

int main() {
  const std::int64_t n = 2;
  const std::int64_t nset = 1;
  rh::reset();
  rh::setComponents({{"WATER", "H2O"}, {"ETHANOL", "C2H6O"}});
  // Seven values per ordered pair: a, b, c, d, Tl, Tu, e.
  const rh::Block wilson = rh::place(480, 7 * n * n * nset);
  const rh::Block orders = rh::place(664, n * n * nset);
  const rh::Block flags = rh::place(765, n * nset);
  auto value = [&](std::int64_t v, std::int64_t i, std::int64_t j) {
    return v + 7 * ((i - 1) + n * (j - 1));
  };
  for (std::int64_t i = 1; i <= n; ++i)
    for (std::int64_t j = 1; j <= n; ++j) {
      wilson.setReal(value(5, i, j), 300);
      wilson.setReal(value(6, i, j), 400);
    }
  wilson.setReal(value(1, 1, 2), 0.5);   // order 1
  wilson.setReal(value(2, 2, 1), 4000);  // order 2; ln A = 4000/290 at the lower check only

  VORAX_GM03I(&nset);

  expect(orders.real(1 + n * 1) == 1, "order of pair 1-2");
  expect(orders.real(2) == 2, "order of pair 2-1");
  expect(flags.real(1) == 0 && flags.real(2) == 0, "no-interaction flags");
  expect(rh::gateCalls().size() == 1, "one gate call");
  expect(rh::prints().size() == 1, "one warning");
  if (rh::prints().size() == 1) {
    const rh::PrintCall& p = rh::prints()[0];
    const char* want[] = {
        "      ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET   1",
        "      COMPONENTS \"ETHANOL \" AND \"WATER   \" IN THE WILSON MODEL.",
        "      THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES.",
    };
    expect(p.records == 3 && p.issued.size() == 3, "three records");
    for (std::size_t r = 0; r < 3 && r < p.issued.size(); ++r) {
      std::string record(want[r]);
      record.resize(80, ' ');
      expect(p.issued[r] == record, "record " + std::to_string(r + 1) + ": [" + p.issued[r] + "]");
    }
  }

  const std::string loaded = loadedLibrary();
  expect(loaded == VORAX_EXPECTED_LIBRARY,
         "libvorax loaded from " + loaded + ", not " + VORAX_EXPECTED_LIBRARY);
  std::printf("libvorax loaded from %s; %s\n", loaded.c_str(), failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
