// One 64-bit real per cell of an array, as a problem file gives them, held so that they can be
// given back to the system a range at a time while they are copied into the host: the values of
// a 2000-component pair array are as large as the host's array itself, and the two are not to
// be whole in memory at once.
//
// The cells lie in one anonymous mapping: a page takes memory only once a cell of it is set (a
// problem that gives few values costs little), every cell reads 0 until set, and the pages below
// a cell are unmapped by releaseBelow(). Reading a released cell is a fault (it is no longer
// mapped); clear() releases the rest.
#pragma once

#include <cstddef>

#include "core/zero_pages.hpp"

namespace vorax::cli {

class CellValues {
 public:
  CellValues() = default;
  CellValues(const CellValues& other);
  CellValues(CellValues&& other) noexcept;
  CellValues& operator=(CellValues other) noexcept;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Cell k, from 0; k below size() and not released.
  double operator[](std::size_t k) const { return cells_[k]; }
  void set(std::size_t k, double x) { cells_[k] = x; }

  // `cells` cells, each 0 (std::bad_alloc when there is no room for them).
  void assign(std::size_t cells);
  // Gives back every page that holds only cells below `end` (none of them is read again).
  void releaseBelow(std::size_t end);
  // Gives back every cell: size() is then 0.
  void clear();

 private:
  ZeroPages pages_;
  double* cells_ = nullptr;
  std::size_t size_ = 0;
  std::size_t released_ = 0;  // cells from the start given back, whole pages of them
};

}  // namespace vorax::cli
