// Loading libvorax.so the way a host does: dlopen, then each routine by its exported name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorax::cli {

using NsetRoutine = void (*)(const std::int64_t* nset);
using TauRoutine = void (*)(const std::int64_t* n, double* tau);

// Where this vorax runs from. A vorax that runs from the build tree it was built in uses that
// tree's library and the source tree's examples; any other (an installed one, wherever it is
// installed or moved to) uses those installed beside it: ../<libdir>/libvorax.so.1 and
// ../<datadir>/vorax/examples relative to its own directory.
bool runsFromBuildTree();
// The library to load when none is named.
std::string defaultLibrary();
// A bundled example's path, or "" when it cannot be found.
std::string findExample(const std::string& name);

class Library {
 public:
  // Loads `path`, or with an empty path defaultLibrary(). On failure `error()` says why.
  explicit Library(const std::string& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // The address of an exported routine, or nullptr (and error() set).
  void* routine(std::string_view name);

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace vorax::cli
