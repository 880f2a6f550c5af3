#include "loader.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

namespace vorax::cli {

namespace {

#ifndef VORAX_CLI_DEFAULT_LIBRARY
#define VORAX_CLI_DEFAULT_LIBRARY ""
#endif

// The soname a host asks the loader for when it names no file.
constexpr const char* kInstalledName = "libvorax.so.1";

bool exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

}  // namespace

Library::Library(const std::string& path) {
  path_ = path;
  if (path_.empty()) {
    path_ = exists(VORAX_CLI_DEFAULT_LIBRARY) ? VORAX_CLI_DEFAULT_LIBRARY : kInstalledName;
  }
  // RTLD_NOW: a library whose host names cannot all be resolved fails here, not mid-run.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "cannot load the vorax library " + path_ + ": " + (why ? why : "unknown error");
  }
}

Library::~Library() {
  if (handle_) dlclose(handle_);
}

void* Library::routine(std::string_view name) {
  if (!handle_) return nullptr;
  dlerror();
  const std::string symbol(name);
  void* address = dlsym(handle_, symbol.c_str());
  if (!address) {
    error_ = "the vorax library " + path_ + " has no routine " + symbol;
  }
  return address;
}

}  // namespace vorax::cli
