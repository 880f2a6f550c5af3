#include "reading/cell_values.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

namespace vorax::cli {

namespace {

std::size_t pageBytes() {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

CellValues::CellValues(const CellValues& other) {
  assign(other.size_);
  // Only what `other` still holds is there to copy; its released cells read 0 here.
  const std::size_t first = other.released_ / sizeof(double);
  if (first < size_) {
    std::memcpy(cells_ + first, other.cells_ + first, (size_ - first) * sizeof(double));
  }
}

CellValues::CellValues(CellValues&& other) noexcept
    : cells_(std::exchange(other.cells_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      released_(std::exchange(other.released_, 0)) {}

CellValues& CellValues::operator=(CellValues other) noexcept {
  std::swap(cells_, other.cells_);
  std::swap(size_, other.size_);
  std::swap(mapped_, other.mapped_);
  std::swap(released_, other.released_);
  return *this;
}

void CellValues::assign(std::size_t cells) {
  clear();
  if (cells == 0) return;
  if (cells > (static_cast<std::size_t>(-1) - pageBytes()) / sizeof(double)) throw std::bad_alloc();
  const std::size_t page = pageBytes();
  const std::size_t bytes = (cells * sizeof(double) + page - 1) / page * page;
  // An anonymous mapping is zero, and takes memory page by page as cells are set.
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  cells_ = static_cast<double*>(base);
  size_ = cells;
  mapped_ = bytes;
  released_ = 0;
}

void CellValues::releaseBelow(std::size_t end) {
  if (end > size_) end = size_;
  const std::size_t page = pageBytes();
  // The whole pages below `end`; the last cells of the array release their page with them.
  const std::size_t upTo = end == size_ ? mapped_ : end * sizeof(double) / page * page;
  if (upTo <= released_) return;
  munmap(reinterpret_cast<char*>(cells_) + released_, upTo - released_);
  released_ = upTo;
}

void CellValues::clear() {
  if (cells_ != nullptr && released_ < mapped_) {
    munmap(reinterpret_cast<char*>(cells_) + released_, mapped_ - released_);
  }
  cells_ = nullptr;
  size_ = 0;
  mapped_ = 0;
  released_ = 0;
}

}  // namespace vorax::cli
