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

class Library {
 public:
  // Loads `path`, or with an empty path the build tree's libvorax (when it exists) and else
  // libvorax.so.1 from the loader's search path. On failure `error()` says why.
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
