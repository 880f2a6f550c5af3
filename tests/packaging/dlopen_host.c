/*
 * A host that loads libvorax.so with dlopen instead of linking it (VORAX_LIBRARY names the
 * file). The library's references to the host's areas and services resolve against the
 * executable only if the executable exports them, which it does when linked with the package's
 * list of host names; RTLD_NOW makes a missing one fail the load itself.
 */
#include <dlfcn.h>

#include "minimal_host.h"

int main(void) {
  const int64_t one = 1;
  void (*wilson)(const int64_t*);
  void* symbol;
  void* library = dlopen(VORAX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    printf("dlopen: %s\n", dlerror());
    return 1;
  }
  symbol = dlsym(library, "VORAX_GM03I");
  if (symbol == NULL) {
    printf("dlsym: %s\n", dlerror());
    return 1;
  }
  memcpy(&wilson, &symbol, sizeof wilson);

  HOST_MSGCTL[15] = '"';
  wilson(&one);
  if (check_all_zero_warning() != 0) return 1;
  printf("%s loaded with dlopen; ok\n", VORAX_LIBRARY);
  return 0;
}
