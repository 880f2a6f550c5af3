/*
 * Opens a regular file or standard input under a byte limit and hands out its bytes block by
 * block. The size is checked before the open, again on the open descriptor, and then against the
 * running total as blocks are read. Failures come back as message text: open() fills its error
 * argument, while a reader remembers what went wrong until failure() words it.
 */
#include "reading/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

}  // namespace

// Below 1024 the count is exact; above, it is scaled with one decimal under 10 and none from there
// on: 1536 gives "1.5 KiB", 20480 gives "20 KiB".
std::string sizeText(std::uint64_t bytes) {
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double x = static_cast<double>(bytes);
  int u = -1;
  // Runs at least once, since bytes is 1024 or more here, so u is a valid index afterwards; the
  // bound on u keeps huge sizes in TiB.
  while (x >= 1024 && u < 3) {
    x /= 1024;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, x < 10 ? "%.1f %s" : "%.0f %s", x, units[u]);
  return text;
}

InputFile::~InputFile() {
  // Standard input belongs to the process, so it stays open.
  if (fd_ >= 0 && !standardInput_) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      standardInput_(other.standardInput_),
      maxBytes_(other.maxBytes_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Without this test a self-move would close the very descriptor it goes on to keep.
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
  // The path may name something else by now, so type and size are taken again from the descriptor
  // itself.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = ::fstat(fd, &st) != 0 ? cannot + std::strerror(errno) : notRegular(st.st_mode);
    ::close(fd);
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = tooLargeText(static_cast<std::uint64_t>(st.st_size), maxBytes);
    ::close(fd);
    return false;
  }
  // Set only once every check has passed; the failing paths leave fd_ as it was.
  fd_ = fd;
  standardInput_ = false;
  return true;
}

// Returns 0 both at the end of input and on failure, so a caller must ask failed() after the last
// block.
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

bool readWholeFile(const std::string& path, std::string_view kind, std::uint64_t maxBytes,
                   std::string& text, std::string& error) {
  InputFile file;
  if (!file.open(path, kind, maxBytes, error)) return false;
  BlockReader reader(file);
  // A failed open leaves text untouched; a failed read leaves the blocks appended before it.
  text.clear();
  char block[65536];
  for (std::size_t got; (got = reader.read(block, sizeof block)) > 0;) text.append(block, got);
  if (reader.failed()) {
    error = reader.failure(kind);
    return false;
  }
  return true;
}

}  // namespace vorax::cli
