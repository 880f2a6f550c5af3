/*
 * Everything vorax.h declares, used the way a host uses it: every data area and service defined
 * (minimal_host.h), every routine called.
 *
 * Two uses: compiled alone as C and as C++ with warnings as errors, against the installed
 * header; and built and run as the pkg-config consumer, where it also checks that the routines
 * run from the installed library (VORAX_EXPECTED_LIBRARY names it) and that a warning arrives
 * intact.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* dl_iterate_phdr */
#endif
#include <link.h>

#include "minimal_host.h"

/* Finds the libvorax.so that is loaded and keeps its path. */
static char loaded_library[4096];

static int find_vorax(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size, (void)data;
  if (info->dlpi_name != NULL && strstr(info->dlpi_name, "/libvorax.so") != NULL) {
    strncpy(loaded_library, info->dlpi_name, sizeof loaded_library - 1);
    return 1;
  }
  return 0;
}

int main(void) {
  const int64_t none = 0;
  const int64_t one = 1;
  double tau[8] = {0};
  int failures = 0;

  /* No data set, no component, no group: every routine returns without a warning. */
  HOST_MSGCTL[15] = '"';
  VORAX_GM02(&none);
  VORAX_GM03I(&none);
  VORAX_GM041(&none);
  VORAX_GM07(&none);
  VORAX_GM11PS(&none);
  VORAX_GM11VT(&none);
  VORAX_GM13G(&none);
  VORAX_GM13L(&none);
  VORAX_GM15(&none);
  VORAX_GM20I(&none);
  VORAX_GM23I(&none);
  VORAX_CSMOSI(&none);
  VORAX_AGTAUIJ(&none, tau);
  if (gate_calls != 0) {
    printf("a routine with nothing to do asked the gate\n");
    ++failures;
  }

  /* One data set of no component: the Wilson set-up's all-zero warning. */
  VORAX_GM03I(&one);
  failures += check_all_zero_warning();

  dl_iterate_phdr(find_vorax, NULL);
#ifdef VORAX_EXPECTED_LIBRARY
  if (strcmp(loaded_library, VORAX_EXPECTED_LIBRARY) != 0) {
    printf("loaded [%s], want [%s]\n", loaded_library, VORAX_EXPECTED_LIBRARY);
    ++failures;
  }
#endif
  printf("libvorax loaded from %s; %s\n", loaded_library, failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
