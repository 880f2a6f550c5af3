#include "output/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "output/fd_buffer.hpp"
#include "output/file_system.hpp"

namespace vorax::cli {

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
    removeAbandoned(path, false, what_, target_);
    if (!makeTemporary(path, false, temporary_)) {
      error = cannot + reason(errno);
      return false;
    }
    // Written through a descriptor of its own, closed once written; the temporary's keeps
    // it locked until it is in place.
    fd = ::fcntl(temporary_.lock, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      error = cannot + reason(errno);
      removeTemporary(temporary_);
      return false;
    }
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
  if (failed == 0 && !temporary_.path.empty() && ::fsync(fd_) != 0) failed = errno;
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
  if (temporary_.path.empty()) return true;  // written in place
  const std::string path = resolved(target_);
  if (::rename(temporary_.path.c_str(), path.c_str()) != 0) {
    error = cannotWrite(what_, target_) + reason(errno);
    discard();
    return false;
  }
  releaseTemporary(temporary_);
  syncFolder(folderOf(path));
  return true;
}

void OutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  removeTemporary(temporary_);
}

}  // namespace vorax::cli
