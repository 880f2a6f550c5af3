/*
 * Path handling, folder checks and disk syncs shared by the output classes, which resolve a
 * target's links first, then use its folder for the check before the run and the sync after the
 * rename.
 */
#include "output/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vorax::cli {

std::string reason(int error) { return std::strerror(error); }

std::string cannotWrite(const std::string& what, const std::string& target) {
  return "cannot write " + what + " " + target + ": ";
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "out/t.csv" gives "out"; "/t.csv" gives "/", since cutting at 0 would leave an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string resolved(const std::string& path) {
  struct stat st {};
  // lstat sees the link itself where stat would follow it; a missing path comes back unchanged, as
  // does a dangling link when realpath fails.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string folderProblem(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return "the folder " + folder + ": " + reason(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  // Adding or renaming an entry needs both write and search permission on the folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the folder " + folder + ": " + reason(errno);
  }
  return "";
}

mode_t newMode(mode_t mode) {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  // With a mask of 022, 0666 becomes 0644 and 0777 becomes 0755.
  return static_cast<mode_t>(mode & ~mask);
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems cannot: the rename is made all the same
  ::close(fd);
}

bool syncFile(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    // Kept before close, which may overwrite errno.
    error = errno;
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace vorax::cli
