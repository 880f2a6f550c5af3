#include "core/input_file.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vorax::cli {

namespace {

// What a file that is not a regular file is, for a message.
std::string notRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a regular file";
  if (S_ISFIFO(mode)) {
    return "is a named pipe (FIFO), not a regular file; to read from a pipe, give - and "
           "redirect standard input";
  }
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  if (S_ISBLK(mode)) return "is a block device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

std::string tooLargeText(std::uint64_t size, std::uint64_t limit) {
  return "is " + sizeText(size) + ", more than the " + sizeText(limit) +
         " vorax reads (--max-size changes the limit)";
}

// The recording of the reading in progress on this thread, if any.
thread_local std::vector<OpenedInput>* recording = nullptr;

void remember(const struct stat& st, const std::string& path) {
  const OpenedInput input{static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino), path};
  if (recording) recording->push_back(input);
}

// The fallback of openBeneathAt: one component at a time, never following a symbolic link; each
// folder on the way stays open, so that ".." goes back to the one it came from (and no further
// than `dirFd`), as the kernel's walk does.
int openByComponents(int dirFd, const std::string& relative, int flags) {
  if (relative.empty() || relative[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= relative.size();) {
    const auto end = std::min(relative.find('/', start), relative.size());
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  std::vector<int> path;  // the folders walked into below dirFd
  const auto closeAll = [&path](int why) {
    for (const int fd : path) ::close(fd);
    errno = why;
    return -1;
  };
  const auto here = [&] { return path.empty() ? dirFd : path.back(); };
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (parts[k] == ".") continue;
    if (parts[k] == "..") {
      if (path.empty()) return closeAll(EXDEV);
      ::close(path.back());
      path.pop_back();
      continue;
    }
    const bool file = k + 1 == parts.size();
    // O_PATH with O_NOFOLLOW opens a symbolic link itself: the look below refuses it.
    const int next =
        ::openat(here(), parts[k].c_str(), (file ? flags : O_PATH) | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return closeAll(errno);
    struct stat st {};
    if (::fstat(next, &st) != 0 || S_ISLNK(st.st_mode) || (!file && !S_ISDIR(st.st_mode))) {
      ::close(next);
      return closeAll(S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR);
    }
    if (file) {
      closeAll(0);
      return next;
    }
    path.push_back(next);
  }
  // The path names a folder ("sub/..", "."): opened as it is, for its look to refuse it.
  const int folder = ::openat(here(), ".", flags | O_CLOEXEC);
  const int why = errno;
  closeAll(why);
  errno = why;
  return folder;
}

}  // namespace

int openBeneathAt(int dirFd, const std::string& relative, int flags) {
  static const bool noOpenat2 = std::getenv("VORAX_NO_OPENAT2") != nullptr;
  if (!noOpenat2) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do {
      fd = ::syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EAGAIN);  // a rename elsewhere raced the lookup: once more
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  }
  return openByComponents(dirFd, relative, flags);
}

std::string sizeText(std::uint64_t bytes) {
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double x = static_cast<double>(bytes);
  int u = -1;
  while (x >= 1024 && u < 3) {
    x /= 1024;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, x < 10 ? "%.1f %s" : "%.0f %s", x, units[u]);
  return text;
}

InputFile::~InputFile() {
  if (fd_ >= 0 && !standardInput_) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      standardInput_(other.standardInput_),
      maxBytes_(other.maxBytes_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0 && !standardInput_) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    standardInput_ = other.standardInput_;
    maxBytes_ = other.maxBytes_;
  }
  return *this;
}

bool InputFile::open(const std::string& path, std::string_view kind, std::uint64_t maxBytes,
                     std::string& error) {
  maxBytes_ = maxBytes;
  if (path == "-") {
    fd_ = STDIN_FILENO;
    standardInput_ = true;
    // A file redirected to standard input is an input too, for no output to be it.
    if (struct stat st{}; ::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) remember(st, "-");
    return true;
  }
  const std::string cannot = "cannot read " + std::string(kind) + ": ";
  if (path.empty()) {
    error = cannot + "no file named";
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = cannot + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = notRegular(st.st_mode);
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = tooLargeText(static_cast<std::uint64_t>(st.st_size), maxBytes);
    return false;
  }
  // Without blocking: should a pipe have taken the file's place since the look, the open
  // returns at once and the second look refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = cannot + std::strerror(errno);
    return false;
  }
  if (!take(fd, kind, maxBytes, error)) return false;
  struct stat taken {};
  if (::fstat(fd_, &taken) == 0) remember(taken, path);
  return true;
}

bool InputFile::take(int fd, std::string_view kind, std::uint64_t maxBytes, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = ::fstat(fd, &st) != 0 ? "cannot read " + std::string(kind) + ": " + std::strerror(errno)
                                  : notRegular(st.st_mode);
    ::close(fd);
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = tooLargeText(static_cast<std::uint64_t>(st.st_size), maxBytes);
    ::close(fd);
    return false;
  }
  if (fd_ >= 0 && !standardInput_) ::close(fd_);
  fd_ = fd;
  maxBytes_ = maxBytes;
  standardInput_ = false;
  return true;
}

bool InputFile::openBeneath(const std::string& dir, const std::string& relative,
                            std::string_view kind, std::uint64_t maxBytes, std::string& error,
                            bool& outside) {
  outside = false;
  const std::string cannot = "cannot read " + std::string(kind) + ": ";
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    error = cannot + std::strerror(errno);
    return false;
  }
  auto refused = [&](int why) {
    if (why == EXDEV) {
      outside = true;
      error = std::string(kind) +
              "'s path leads outside the problem file's directory (by \"..\", an absolute "
              "path or a symbolic link); name a table that lies there or below it";
    } else if (why == ELOOP) {
      outside = true;
      error = std::string(kind) +
              "'s path has a symbolic link that vorax does not follow (a loop, or on this "
              "system any link); name the table itself";
    } else {
      error = cannot + std::strerror(why);
    }
    ::close(dirFd);
    return false;
  };
  // First looked at through a path descriptor, which opens nothing: a named pipe or a device
  // is refused before it is opened for reading.
  const int look = openBeneathAt(dirFd, relative, O_PATH);
  if (look < 0) return refused(errno);
  struct stat st {};
  const bool regular = ::fstat(look, &st) == 0 && S_ISREG(st.st_mode);
  ::close(look);
  if (!regular) {
    ::close(dirFd);
    error = notRegular(st.st_mode);
    return false;
  }
  const int fd = openBeneathAt(dirFd, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return refused(errno);
  ::close(dirFd);
  if (!take(fd, kind, maxBytes, error)) return false;
  struct stat taken {};
  if (::fstat(fd_, &taken) == 0) {
    remember(taken, dir.empty() || relative[0] == '/' ? relative : dir + "/" + relative);
  }
  return true;
}

InputRecording::InputRecording(std::vector<OpenedInput>& into) : outer_(recording) {
  recording = &into;
}
InputRecording::~InputRecording() { recording = outer_; }

std::size_t BlockReader::read(char* buffer, std::size_t capacity) {
  if (failed()) return 0;
  for (;;) {
    const ssize_t got = ::read(file_.fd(), buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      errno_ = errno;
      return 0;
    }
    total_ += static_cast<std::uint64_t>(got);
    // A regular file that grows while it is read, and standard input, are held to the limit
    // here.
    if (total_ > file_.maxBytes()) {
      tooLarge_ = true;
      return 0;
    }
    return static_cast<std::size_t>(got);
  }
}

std::string wideTextError(std::string_view start) {
  using namespace std::string_view_literals;
  std::string_view name;
  bool marked = true;
  if (start.starts_with("\x00\x00\xFE\xFF"sv)) {
    name = "UTF-32BE";
  } else if (start.starts_with("\xFF\xFE\x00\x00"sv)) {  // before UTF-16LE's mark, its start
    name = "UTF-32LE";
  } else if (start.starts_with("\xFE\xFF"sv)) {
    name = "UTF-16BE";
  } else if (start.starts_with("\xFF\xFE"sv)) {
    name = "UTF-16LE";
  } else if (start.size() >= 4) {
    marked = false;
    const auto zero = [&](std::size_t k) { return start[k] == '\0'; };
    const int pattern = zero(0) << 3 | zero(1) << 2 | zero(2) << 1 | zero(3);
    name = pattern == 0b1110   ? "UTF-32BE"
           : pattern == 0b0111 ? "UTF-32LE"
           : pattern == 0b1010 ? "UTF-16BE"
           : pattern == 0b0101 ? "UTF-16LE"
                               : "";
  }
  if (name.empty()) return "";
  const std::string n(name);
  return "is " + n + " text (" +
         (marked ? "by its byte-order mark" : "by the zero bytes of its first characters") +
         "), not UTF-8; convert it: iconv -f " + n + " -t UTF-8";
}

std::string BlockReader::failure(std::string_view kind) const {
  if (tooLarge_) {
    return "is more than the " + sizeText(file_.maxBytes()) +
           " vorax reads (--max-size changes the limit)";
  }
  if (errno_ == EAGAIN) {
    return "cannot read " + std::string(kind) + ": no data is ready (a non-blocking input)";
  }
  return "cannot read " + std::string(kind) + ": " + std::strerror(errno_);
}

namespace {

// The whole of an opened input, or false and `error`.
bool readAll(const InputFile& file, std::string_view kind, std::string& text, std::string& error) {
  BlockReader reader(file);
  text.clear();
  char block[65536];
  for (std::size_t got; (got = reader.read(block, sizeof block)) > 0;) text.append(block, got);
  if (reader.failed()) {
    error = reader.failure(kind);
    return false;
  }
  return true;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string_view kind, std::uint64_t maxBytes,
                   std::string& text, std::string& error) {
  InputFile file;
  return file.open(path, kind, maxBytes, error) && readAll(file, kind, text, error);
}

bool readWholeFileBeneath(const std::string& dir, const std::string& relative,
                          std::string_view kind, std::uint64_t maxBytes, std::string& text,
                          std::string& error, bool& outside) {
  InputFile file;
  return file.openBeneath(dir, relative, kind, maxBytes, error, outside) &&
         readAll(file, kind, text, error);
}

bool readOwnFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Files of /proc and /sys say 0 bytes: the size is what reading finds, up to one byte more
  // than the limit, so that a larger file is told from one at the limit.
  std::string bytes(maxBytes + 1, '\0');
  std::size_t got = 0;
  while (ok && got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok || got > maxBytes) return false;
  bytes.resize(got);
  text = std::move(bytes);
  return true;
}

}  // namespace vorax::cli
