/*
 * Locates the vorax library and the bundled examples, then opens the library and looks up its
 * routines by name. Both searches start from the running executable: the build tree's paths come
 * first when the program runs from there, then the installed layout beside it, then a fixed
 * fallback. A Library settles its path and opens it once, in the constructor, so afterwards it
 * holds either a handle or an error text.
 */
#include "run/loader.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace vorax::cli {

namespace {

#ifndef VORAX_CLI_DEFAULT_LIBRARY
#define VORAX_CLI_DEFAULT_LIBRARY ""
#endif
#ifndef VORAX_CLI_BUILD_PROGRAM
#define VORAX_CLI_BUILD_PROGRAM ""
#endif
#ifndef VORAX_CLI_EXAMPLES_DIR
#define VORAX_CLI_EXAMPLES_DIR ""
#endif
#ifndef VORAX_CLI_INSTALLED_EXAMPLES
#define VORAX_CLI_INSTALLED_EXAMPLES ""
#endif
#ifndef VORAX_CLI_LIBDIR
#define VORAX_CLI_LIBDIR "lib"
#endif
#ifndef VORAX_CLI_DATADIR
#define VORAX_CLI_DATADIR "share"
#endif

// The soname a host asks the loader for when it names no file.
constexpr const char* kInstalledName = "libvorax.so.1";

bool exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

// realpath fails for a path that does not exist, so a non-empty result also shows that the file
// was there.
std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return !path.empty() && realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// This program, as the kernel started it.
std::string self() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
  return len > 0 ? canonical(std::string(path, static_cast<std::size_t>(len))) : std::string();
}

std::string selfDirectory() {
  const std::string exe = self();
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

bool runsFromBuildTree() {
  const std::string built = canonical(VORAX_CLI_BUILD_PROGRAM);
  // Both sides have their symbolic links resolved, so equal text means the same file. The empty
  // check keeps two failed lookups from matching.
  return !built.empty() && built == self();
}

std::string defaultLibrary() {
  if (runsFromBuildTree() && exists(VORAX_CLI_DEFAULT_LIBRARY)) return VORAX_CLI_DEFAULT_LIBRARY;
  const std::string dir = selfDirectory();
  if (!dir.empty()) {
    // With a libdir of lib, a program at /opt/v/bin/vorax gives /opt/v/lib/libvorax.so.1.
    const std::string beside =
        canonical(dir + "/../" + VORAX_CLI_LIBDIR + "/" + std::string(kInstalledName));
    if (!beside.empty()) return beside;
  }
  return kInstalledName;  // the loader's search path, the program's run path first
}

std::string findExample(const std::string& name) {
  std::vector<std::string> dirs;
  if (runsFromBuildTree()) dirs.emplace_back(VORAX_CLI_EXAMPLES_DIR);
  const std::string dir = selfDirectory();
  if (!dir.empty()) dirs.push_back(dir + "/../" + VORAX_CLI_DATADIR + "/vorax/examples");
  dirs.emplace_back(VORAX_CLI_INSTALLED_EXAMPLES);
  for (const std::string& d : dirs) {
    const std::string path = d + "/" + name;
    // An empty directory is skipped, since its path would otherwise become /name at the file
    // system's root.
    if (!d.empty() && access(path.c_str(), R_OK) == 0) return canonical(path);
  }
  return "";
}

Library::Library(const std::string& path) {
  path_ = path.empty() ? defaultLibrary() : path;
  // RTLD_NOW: a library whose host names cannot all be resolved fails here, not mid-run.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "cannot load the vorax library " + path_ + ": " + (why ? why : "unknown error");
  }
}

Library::~Library() {
  // Addresses from routine() must not be used once the handle is closed.
  if (handle_) dlclose(handle_);
}

void* Library::routine(std::string_view name) {
  if (!handle_) return nullptr;
  dlerror();
  // A string_view need not end in a null, which dlsym requires.
  const std::string symbol(name);
  void* address = dlsym(handle_, symbol.c_str());
  if (!address) {
    error_ = "the vorax library " + path_ + " has no routine " + symbol;
  }
  return address;
}

}  // namespace vorax::cli
