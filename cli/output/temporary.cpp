#include "output/temporary.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "core/input_file.hpp"
#include "output/file_system.hpp"
#include "output/pending.hpp"

namespace vorax::cli {

namespace {

// What mkstemp puts in place of XXXXXX: six letters or digits.
constexpr std::size_t kUniqueLength = 6;

std::string prefixOf(const std::string& target) { return "." + baseOf(target) + ".vorax-"; }

// When a process started (clock ticks after boot, field 22 of /proc/PID/stat), or 0 when it
// cannot be read.
unsigned long long startOf(const std::string& pid) {
  std::string stat;
  if (!readOwnFile("/proc/" + pid + "/stat", kOwnFileBytes, stat)) return 0;
  // Its name, in parentheses, may hold blanks and parentheses: the fields after it are counted.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string field;
  for (int k = 3; k <= 22 && fields >> field; ++k) {
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

// This process as a temporary's name tells it: "PID-START".
std::string writerOfOurs() {
  const std::string pid = std::to_string(::getpid());
  return pid + "-" + std::to_string(startOf(pid));
}

// Whether the writer a temporary's name tells ("PID-START") is still running. Without /proc,
// a process of that number is taken for it.
bool writerRunning(const std::string& pid, const std::string& start) {
  if (startOf("self") == 0) return ::kill(std::stoi(pid), 0) == 0 || errno == EPERM;
  return std::to_string(startOf(pid)) == start;
}

// A temporary of `prefix`: prefix, PID-START of its writer, "-" and the unique part. The
// writer's pid and start are set in `pid` and `start`.
bool isTemporaryName(const std::string& name, const std::string& prefix, std::string& pid,
                     std::string& start) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  const auto dash = rest.find('-');
  const auto second = rest.find('-', dash + 1);
  if (dash == std::string::npos || second == std::string::npos ||
      rest.size() != second + 1 + kUniqueLength) {
    return false;
  }
  pid = rest.substr(0, dash);
  start = rest.substr(dash + 1, second - dash - 1);
  const auto digits = [](const std::string& s) {
    return !s.empty() && s.size() < 20 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  for (std::size_t k = second + 1; k < rest.size(); ++k) {
    if (std::isalnum(static_cast<unsigned char>(rest[k])) == 0) return false;
  }
  return digits(pid) && pid.size() < 10 && digits(start);
}

// Whether `path` still names the file open at `fd`.
bool stillNamed(const std::string& path, int fd) {
  struct stat named {};
  struct stat opened {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Takes the lock of a temporary without waiting: true when it was free. A file system without
// locks holds none to take: false, and its temporaries are never taken for abandoned.
bool tryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// One attempt at a temporary by the template `name`: made, locked, and still there. A temporary
// is unlocked from the moment it is made until its writer locks it. Its name tells that its
// writer is running; should a run that cannot see the writer (in another pid namespace) take
// it for abandoned meanwhile, that run holds the lock while it removes it, so that the writer
// then finds the lock taken or its temporary gone, and makes another.
int attempt(std::string& name, bool folder, bool& again) {
  again = false;
  int fd = -1;
  if (folder) {
    if (::mkdtemp(name.data()) == nullptr) return -1;
    fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } else {
    fd = ::mkostemp(name.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    const int why = errno;
    if (folder) ::rmdir(name.c_str());
    errno = why;
    return -1;
  }
  const bool locked = tryLock(fd);
  if (!locked && errno == EWOULDBLOCK) {
    again = true;  // taken for abandoned: the run that holds it removes it
  } else if (!stillNamed(name, fd)) {
    again = true;  // taken for abandoned and removed already
  }
  if (again) {
    ::close(fd);
    return -1;
  }
  return fd;  // locked, or on a file system without locks
}

}  // namespace

bool makeTemporary(const std::string& target, bool folder, Temporary& t) {
  const std::string pattern =
      folderOf(target) + "/" + prefixOf(target) + writerOfOurs() + "-XXXXXX";
  std::string name = pattern;
  int lock = -1;
  const bool made = makeRemembered(name, folder, t.slot, [&](std::string& n) {
    for (int tries = 0; tries < 100; ++tries) {
      n = pattern;
      bool again = false;
      lock = attempt(n, folder, again);
      if (lock >= 0) return true;
      if (!again) return false;
    }
    errno = EEXIST;
    return false;
  });
  if (!made) return false;
  t.path = name;
  t.folder = folder;
  t.lock = lock;
  return true;
}

void removeTemporary(Temporary& t) {
  // Removed while still locked: a run looking for abandoned temporaries leaves it be.
  if (!t.path.empty()) {
    if (t.folder) {
      removeFolder(t.path.c_str());
    } else {
      ::unlink(t.path.c_str());
    }
  }
  releaseTemporary(t);
}

void releaseTemporary(Temporary& t) {
  forget(t.slot);
  if (t.lock >= 0) ::close(t.lock);
  t.lock = -1;
  t.path.clear();
}

void removeAbandoned(const std::string& target, bool folder, const std::string& what,
                     const std::string& named) {
  const std::string dir = folderOf(target);
  const std::string prefix = prefixOf(target);
  std::vector<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    std::string pid;
    std::string start;
    while (const dirent* e = ::readdir(d)) {
      if (isTemporaryName(e->d_name, prefix, pid, start) && !writerRunning(pid, start)) {
        found.push_back(dir + "/" + e->d_name);
      }
    }
    ::closedir(d);
  }
  int removed = 0;
  for (const std::string& path : found) {
    // Looked at before it is opened: a device or a pipe by such a name is never opened.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !(folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
      continue;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                            (folder ? O_DIRECTORY : 0));
    if (fd < 0) continue;
    if (tryLock(fd) && stillNamed(path, fd)) {
      if (folder) {
        removeFolder(path.c_str());
      } else {
        ::unlink(path.c_str());
      }
      if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) ++removed;
    }
    ::close(fd);
  }
  if (removed > 0) {
    std::cerr << "vorax: note: removed " << removed
              << (removed == 1 ? " temporary" : " temporaries") << " of " << what << " " << named
              << " left by " << (removed == 1 ? "a run that" : "runs that") << " did not finish\n";
  }
}

}  // namespace vorax::cli
