#include "output/pending.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace vorax::cli {

namespace {

// A fixed table, so that a signal handler can read it without taking a lock or allocating: a
// slot is free (0), being filled (1) or holds a path (2). A folder's entries are removed with it.

struct Pending {
  std::atomic<int> state{0};
  bool folder = false;
  char path[PATH_MAX] = {};
};
constexpr int kPendingSlots = 32;
Pending pending[kPendingSlots];

int remember(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX) return -1;
  for (int k = 0; k < kPendingSlots; ++k) {
    int free = 0;
    if (!pending[k].state.compare_exchange_strong(free, 1)) continue;
    pending[k].folder = folder;
    std::memcpy(pending[k].path, path.c_str(), path.size() + 1);
    pending[k].state.store(2);
    return k;
  }
  return -1;  // more outputs at once than slots: this one is not removed by a signal
}

// Temporaries made and not yet remembered. Making one and remembering it is a single step for
// a signal: on the thread that makes it the stop signals wait until it is remembered, and a
// handler on another thread waits for it, so that no temporary is left behind unremembered.
std::atomic<int> making{0};

}  // namespace

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

bool makeRemembered(std::string& name, bool folder, int& slot,
                    const std::function<bool(std::string&)>& make) {
  const sigset_t stops = stopSignals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &stops, &before);
  ++making;
  const bool made = make(name);
  const int why = errno;
  if (made) slot = remember(name, folder);
  --making;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = why;
  return made;
}

void forget(int& slot) {
  if (slot >= 0) pending[slot].state.store(0);
  slot = -1;
}

namespace {

// Removes the entries of a folder, one level.
void removeEntries(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[8192];
    for (;;) {
      const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        struct Entry {
          std::uint64_t inode;
          std::int64_t offset;
          unsigned short length;
          unsigned char type;
          char name[1];
        };
        const auto* e = reinterpret_cast<const Entry*>(buffer + at);
        const bool dots =
            e->name[0] == '.' && (e->name[1] == 0 || (e->name[1] == '.' && e->name[2] == 0));
        if (!dots) ::unlinkat(fd, e->name, 0);
        at += e->length;
      }
    }
    ::close(fd);
  }
}

}  // namespace

void removeFolder(const char* path) {
  // Another thread may still be writing a table into it: removed again until the folder is
  // gone, after which no file can be made in it.
  for (int round = 0; round < 100; ++round) {
    removeEntries(path);
    if (::rmdir(path) == 0 || errno != ENOTEMPTY) return;
  }
}

void waitWhileMaking() {
  while (making.load() != 0) {
    // another thread is between making a temporary and remembering it
  }
}

void removePending() {
  for (Pending& p : pending) {
    if (p.state.load() != 2) continue;
    if (p.folder) {
      removeFolder(p.path);
    } else {
      ::unlink(p.path);
    }
  }
}

}  // namespace vorax::cli
