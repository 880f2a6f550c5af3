#include "output/outputs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <set>
#include <streambuf>

#include "core/input_file.hpp"
#include "output/progress.hpp"

namespace vorax::cli {

namespace {

// ---- What is in progress, for a signal to remove ---------------------------------------------
//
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

// The signals that end a run and remove what it has in progress.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

// Temporaries made and not yet remembered. Making one and remembering it is a single step for
// a signal: on the thread that makes it the stop signals wait until it is remembered, and a
// handler on another thread waits for it, so that no temporary is left behind unremembered.
std::atomic<int> making{0};

// Makes a temporary by its template `name` (make: mkostemp, mkdtemp; false and errno when it
// fails) and remembers it in `slot`.
template <typename Make>
bool makeRemembered(std::string& name, bool folder, int& slot, const Make& make) {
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

// Removes the entries of a folder (one level: vorax writes no subfolders) and the folder, with
// calls a signal handler may make.
void removeFolder(const char* path) {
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
  ::rmdir(path);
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

void writeAll(int fd, const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t put = ::write(fd, text, left);
    if (put <= 0) return;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
}

extern "C" void onSignal(int signal) {
  while (making.load() != 0) {
    // another thread is between making a temporary and remembering it
  }
  removePending();
  clearProgressLine();
  const ExitStatus status = signal == SIGINT   ? ExitStatus::kInterrupted
                            : signal == SIGHUP ? ExitStatus::kHangUp
                                               : ExitStatus::kTerminated;
  ::_exit(static_cast<int>(status));
}

// Where no exception can pass (a destructor, a function that may not throw, another thread),
// running out of memory ends here rather than in an abort.
void onTerminate() {
  bool outOfMemory = false;
  try {
    if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
  }
  removePending();
  if (outOfMemory) {
    writeAll(STDERR_FILENO, kOutOfMemoryLine);
    writeAll(STDERR_FILENO, "\n");
    ::_exit(static_cast<int>(ExitStatus::kBadInput));
  }
  std::abort();
}

// ---- A stream on a descriptor that keeps the reason a write failed ----------------------------

class FdBuffer : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  int fd() const { return fd_; }
  int error() const { return errno_; }
  // Flushes what is buffered: false (and error()) when a write failed.
  bool drain() {
    const char* at = pbase();
    while (at < pptr() && errno_ == 0) {
      const ssize_t put = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        errno_ = errno;
        break;
      }
      at += put;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return errno_ == 0;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  int fd_;
  int errno_ = 0;
  char buffer_[1 << 16];
};

FdBuffer& standardOutput() {
  // Never destroyed: std::cout may still be flushed as the program ends.
  static FdBuffer* const buffer = new FdBuffer(STDOUT_FILENO);
  return *buffer;
}

std::string reason(int error) { return std::strerror(error); }

// The start of a message on an output: "cannot write the HTML page p.html: ".
std::string cannotWrite(const std::string& what, const std::string& target) {
  return "cannot write " + what + " " + target + ": ";
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An existing target reached through symbolic links is written where the links lead.
std::string resolved(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// The folder of an output exists and can be written: "" or why not.
std::string folderProblem(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return "the folder " + folder + ": " + reason(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the folder " + folder + ": " + reason(errno);
  }
  return "";
}

// `mode` as the user's file-creation mask leaves it, for a file or folder vorax makes. The mask
// is read once (first from prepareProcess): reading it means setting it, and a file another
// thread made meanwhile would be made with none.
mode_t newMode(mode_t mode) {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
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
    error = errno;
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// The names the marker of an earlier run lists, or false when there is no marker.
bool markedNames(const std::string& folder, std::set<std::string>& names) {
  std::ifstream in(folder + "/" + OutputFolder::kMarkerName);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return true;
}

// Removes a folder of tables an earlier run wrote: what its marker lists, the marker, and the
// folder once empty. Anything else found in it meanwhile is left, with the folder: false.
bool removeEarlierTables(const std::string& folder) {
  std::set<std::string> names;
  markedNames(folder, names);
  for (const std::string& name : names) {
    if (name.find('/') == std::string::npos) ::unlink((folder + "/" + name).c_str());
  }
  ::unlink((folder + "/" + OutputFolder::kMarkerName).c_str());
  return ::rmdir(folder.c_str()) == 0;
}

}  // namespace

// ---- The process ---------------------------------------------------------------------------

void prepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number is this one.
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);  // a write past `ulimit -f` fails with EFBIG
  ::sigaction(SIGPIPE, &ignore, nullptr);  // a write to a pipe no one reads fails with EPIPE
  struct sigaction stop {};
  stop.sa_handler = onSignal;
  stop.sa_mask = stopSignals();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &stop, nullptr);
  std::set_terminate(onTerminate);
  std::cout.rdbuf(&standardOutput());
  newMode(0);  // the file-creation mask read while there is one thread
}

int standardOutputError() {
  std::cout.flush();
  return standardOutput().error();
}

ExitStatus finishStandardOutput(ExitStatus status) {
  FdBuffer& out = standardOutput();
  std::cout.flush();
  out.drain();
  int error = out.error();
  if (error == 0 && ::close(STDOUT_FILENO) != 0 && errno != EINTR) error = errno;
  if (error == EPIPE) return ExitStatus::kBrokenPipe;
  if (error != 0) {
    std::cerr << "vorax: cannot write to standard output: " << reason(error) << "\n";
    return ExitStatus::kBadInput;
  }
  return status;
}

// ---- One file --------------------------------------------------------------------------------

struct OutputFile::Stream {
  explicit Stream(int fd) : buffer(fd), stream(&buffer) {}
  FdBuffer buffer;
  std::ostream stream;
};

OutputFile::OutputFile(std::string target, std::string what)
    : target_(std::move(target)), what_(std::move(what)) {}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::check(std::string& error) const {
  const std::string cannot = cannotWrite(what_, target_);
  if (target_.empty()) {
    error = cannot + "no file named";
    return false;
  }
  const std::string path = resolved(target_);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = cannot + "it is a folder";
    return false;
  }
  if (const std::string why = folderProblem(folderOf(path)); !why.empty()) {
    error = cannot + why;
    return false;
  }
  return true;
}

bool OutputFile::open(std::string& error) {
  const std::string cannot = cannotWrite(what_, target_);
  const std::string path = resolved(target_);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  int fd = -1;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/stderr, a named pipe) is written as it is: it cannot be
    // replaced, and holds no earlier output to keep.
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = cannot + reason(errno);
      return false;
    }
  } else {
    std::string name = folderOf(path) + "/." + baseOf(path) + ".vorax-XXXXXX";
    if (!makeRemembered(name, false, slot_, [&](std::string& n) {
          fd = ::mkostemp(n.data(), O_CLOEXEC);
          return fd >= 0;
        })) {
      error = cannot + reason(errno);
      return false;
    }
    temporary_ = name;
    // As the target was, or as a new file would be.
    ::fchmod(fd, exists ? (st.st_mode & 07777) : newMode(0666));
  }
  fd_ = fd;
  stream_ = std::make_unique<Stream>(fd);
  return true;
}

std::ostream& OutputFile::stream() { return stream_->stream; }

bool OutputFile::finish(std::string& error) {
  stream_->stream.flush();
  stream_->buffer.drain();
  int failed = stream_->buffer.error();
  if (failed == 0 && !temporary_.empty() && ::fsync(fd_) != 0) failed = errno;
  if (::close(fd_) != 0 && failed == 0 && errno != EINTR) failed = errno;
  fd_ = -1;
  if (failed != 0) {
    error = cannotWrite(what_, target_) + reason(failed);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::place(std::string& error) {
  if (temporary_.empty()) return true;  // written in place
  const std::string path = resolved(target_);
  if (::rename(temporary_.c_str(), path.c_str()) != 0) {
    error = cannotWrite(what_, target_) + reason(errno);
    discard();
    return false;
  }
  forget(slot_);
  temporary_.clear();
  syncFolder(folderOf(path));
  return true;
}

void OutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  forget(slot_);
}

// ---- A folder of tables ----------------------------------------------------------------------

OutputFolder::OutputFolder(std::string target, std::string what)
    : target_(std::move(target)), what_(std::move(what)) {}

OutputFolder::~OutputFolder() { discard(); }

bool OutputFolder::check(std::string& error) const {
  const std::string cannot = cannotWrite(what_, target_);
  if (target_.empty()) {
    error = cannot + "no folder named";
    return false;
  }
  const std::string path = resolved(target_);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      error = cannot + "it is not a folder";
      return false;
    }
    std::set<std::string> names;
    const bool marked = markedNames(path, names);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      const std::string name = entry.path().filename().string();
      const bool ours = name == kMarkerName || (marked && names.count(name) != 0 &&
                                                entry.is_regular_file(ec) && !entry.is_symlink());
      if (!ours) {
        error = cannot + "it holds " + name +
                ", which vorax did not write; name a new folder, an empty one or one that "
                "vorax wrote before";
        return false;
      }
    }
    if (ec) {
      error = cannot + ec.message();
      return false;
    }
  }
  if (const std::string why = folderProblem(folderOf(path)); !why.empty()) {
    error = cannot + why;
    return false;
  }
  return true;
}

bool OutputFolder::open(std::string& error) {
  const std::string path = resolved(target_);
  std::string name = folderOf(path) + "/." + baseOf(path) + ".vorax-XXXXXX";
  if (!makeRemembered(name, true, slot_,
                      [](std::string& n) { return ::mkdtemp(n.data()) != nullptr; })) {
    error = cannotWrite(what_, target_) + reason(errno);
    return false;
  }
  temporary_ = name;
  ::chmod(temporary_.c_str(), newMode(0777));
  return true;
}

bool OutputFolder::finish(const std::vector<std::string>& files, std::string& error) {
  int failed = 0;
  // The marker, then every table on the disk before the folder takes the target's place.
  {
    const std::string markerPath = temporary_ + "/" + kMarkerName;
    const int fd =
        ::open(markerPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode(0666));
    if (fd < 0) failed = errno;
    if (fd >= 0) {
      FdBuffer buffer(fd);
      std::ostream out(&buffer);
      for (const std::string& f : files) out << baseOf(f) << "\n";
      out.flush();
      buffer.drain();
      failed = buffer.error();
      if (failed == 0 && ::fsync(fd) != 0) failed = errno;
      if (::close(fd) != 0 && failed == 0 && errno != EINTR) failed = errno;
    }
  }
  for (const std::string& f : files) {
    if (failed == 0) syncFile(f, failed);
  }
  if (failed == 0) syncFolder(temporary_);
  if (failed != 0) {
    error = cannotWrite(what_, target_) + reason(failed);
    discard();
    return false;
  }
  return true;
}

bool OutputFolder::place(std::string& error) {
  const std::string path = resolved(target_);
  int failed = 0;
  {
    // A folder that is not there yet is made by the rename; one that is there (or made
    // meanwhile by another run) is exchanged with the new one in one step.
    long renamed = ::syscall(SYS_renameat2, AT_FDCWD, temporary_.c_str(), AT_FDCWD, path.c_str(),
                             RENAME_NOREPLACE);
    if (renamed != 0 && errno == EEXIST) {
      renamed = ::syscall(SYS_renameat2, AT_FDCWD, temporary_.c_str(), AT_FDCWD, path.c_str(),
                          RENAME_EXCHANGE);
      if (renamed == 0) {
        // The earlier tables are now at the temporary name.
        forget(slot_);
        if (!removeEarlierTables(temporary_)) {
          std::cerr << "vorax: note: the earlier tables of " << target_ << " are left in "
                    << temporary_ << ": files vorax did not write came into the folder\n";
        }
      }
    } else if (renamed != 0 && (errno == ENOSYS || errno == EINVAL)) {
      // A kernel or file system without renameat2: the earlier folder is moved aside, the new
      // one put in its place, the earlier one removed. A reader may find no folder for a
      // moment, but never a mix.
      std::string aside = folderOf(path) + "/." + baseOf(path) + ".vorax-old-XXXXXX";
      renamed = -1;
      if (::mkdtemp(aside.data())) {
        const bool moved = ::rename(path.c_str(), aside.c_str()) == 0;
        if (!moved) ::rmdir(aside.c_str());
        renamed = ::rename(temporary_.c_str(), path.c_str());
        if (renamed != 0 && moved) ::rename(aside.c_str(), path.c_str());
        if (renamed == 0 && moved) removeEarlierTables(aside);
      }
    }
    if (renamed != 0) failed = errno;
  }
  if (failed != 0) {
    error = cannotWrite(what_, target_) + reason(failed);
    discard();
    return false;
  }
  forget(slot_);
  temporary_.clear();
  syncFolder(folderOf(path));
  return true;
}

void OutputFolder::discard() {
  if (!temporary_.empty()) removeFolder(temporary_.c_str());
  temporary_.clear();
  forget(slot_);
}

// ---- Outputs that are inputs -------------------------------------------------------------------

bool notAnInput(const std::string& output, const std::string& what, std::string& error) {
  struct stat out {};
  const bool exists = ::stat(output.c_str(), &out) == 0;
  std::error_code ec;
  const std::filesystem::path outPath = std::filesystem::weakly_canonical(output, ec);
  for (const OpenedInput& input : openedInputs()) {
    bool same = exists && static_cast<std::uint64_t>(out.st_dev) == input.device &&
                static_cast<std::uint64_t>(out.st_ino) == input.inode;
    if (!same && !ec) {
      std::error_code ec2;
      const std::filesystem::path inPath = std::filesystem::weakly_canonical(input.path, ec2);
      same = !ec2 && inPath == outPath;
    }
    if (same) {
      error = cannotWrite(what, output) + "it is " +
              (input.path == output ? std::string("a file this run reads")
                                    : "the file this run reads as " + input.path) +
              "; name another file";
      return false;
    }
  }
  return true;
}

}  // namespace vorax::cli
