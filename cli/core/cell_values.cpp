#include "core/cell_values.hpp"

#include <cstring>
#include <new>
#include <utility>

namespace vorax::cli {

CellValues::CellValues(const CellValues& other) {
  assign(other.size_);
  // Only what `other` still holds is there to copy; its released cells read 0 here.
  const std::size_t first = other.released_;
  if (first < size_) {
    std::memcpy(cells_ + first, other.cells_ + first, (size_ - first) * sizeof(double));
  }
}

CellValues::CellValues(CellValues&& other) noexcept
    : pages_(std::move(other.pages_)),
      cells_(std::exchange(other.cells_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      released_(std::exchange(other.released_, 0)) {}

CellValues& CellValues::operator=(CellValues other) noexcept {
  std::swap(pages_, other.pages_);
  std::swap(cells_, other.cells_);
  std::swap(size_, other.size_);
  std::swap(released_, other.released_);
  return *this;
}

void CellValues::assign(std::size_t cells) {
  clear();
  if (cells == 0) return;
  if (cells > static_cast<std::size_t>(-1) / sizeof(double)) throw std::bad_alloc();
  pages_ = ZeroPages(cells * sizeof(double));
  cells_ = static_cast<double*>(pages_.data());
  size_ = cells;
}

void CellValues::releaseBelow(std::size_t end) {
  if (end > size_) end = size_;
  // The whole pages below `end`; the last cells of the array release their page with them.
  const std::size_t page = ZeroPages::pageBytes();
  const std::size_t upTo = end == size_ ? pages_.bytes() : end * sizeof(double) / page * page;
  if (upTo <= released_ * sizeof(double)) return;
  pages_.releaseFront(upTo);
  released_ = upTo / sizeof(double);
}

void CellValues::clear() {
  pages_ = ZeroPages();
  cells_ = nullptr;
  size_ = 0;
  released_ = 0;
}

}  // namespace vorax::cli
