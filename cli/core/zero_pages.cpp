#include "core/zero_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

namespace vorax::cli {

std::size_t ZeroPages::pageBytes() {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

ZeroPages::ZeroPages(std::size_t bytes) {
  if (bytes == 0) return;
  const std::size_t page = pageBytes();
  if (bytes > static_cast<std::size_t>(-1) - page) throw std::bad_alloc();
  const std::size_t whole = (bytes + page - 1) / page * page;
  void* base = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  base_ = base;
  bytes_ = whole;
}

ZeroPages::~ZeroPages() {
  if (base_ != nullptr && released_ < bytes_) {
    munmap(static_cast<char*>(base_) + released_, bytes_ - released_);
  }
}

void ZeroPages::releaseFront(std::size_t bytes) {
  const std::size_t upTo = bytes >= bytes_ ? bytes_ : bytes / pageBytes() * pageBytes();
  if (upTo <= released_) return;
  munmap(static_cast<char*>(base_) + released_, upTo - released_);
  released_ = upTo;
}

void ZeroPages::swap(ZeroPages& other) noexcept {
  std::swap(base_, other.base_);
  std::swap(bytes_, other.bytes_);
  std::swap(released_, other.released_);
}

}  // namespace vorax::cli
