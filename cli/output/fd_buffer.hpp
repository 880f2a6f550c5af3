// A stream buffer on a descriptor that keeps the reason a write failed, so that a full disk or a
// closed pipe is told instead of being lost: standard output, the output files and the marker of
// a folder of tables are written through it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <streambuf>

namespace vorax::cli {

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

}  // namespace vorax::cli
