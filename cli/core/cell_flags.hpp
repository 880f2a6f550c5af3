// One flag per cell of an array (whether the problem file gives the cell), 64 to a word, so that
// the cells flagged in a range are found a word at a time: a sparse problem flags a few
// thousand of the tens of millions of cells of a pair array.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorax::cli {

class CellFlags {
 public:
  // `cells` cells, none flagged.
  void assign(std::size_t cells) {
    words_.assign((cells + 63) / 64, 0);
    size_ = cells;
  }
  std::size_t size() const { return size_; }
  // Cell k, from 0, below size().
  bool operator[](std::size_t k) const { return (words_[k / 64] >> (k % 64) & 1) != 0; }
  void set(std::size_t k) { words_[k / 64] |= std::uint64_t{1} << (k % 64); }

  // f(k) for every flagged cell k in [first, end), in increasing order (end at most size()).
  template <class F>
  void forEachFlagged(std::size_t first, std::size_t end, F&& f) const {
    if (first >= end) return;
    const std::size_t lastWord = (end - 1) / 64;
    for (std::size_t w = first / 64; w <= lastWord; ++w) {
      std::uint64_t bits = words_[w];
      if (w == first / 64) bits &= ~std::uint64_t{0} << (first % 64);
      if (w == lastWord && end % 64 != 0) bits &= ~(~std::uint64_t{0} << (end % 64));
      while (bits != 0) {
        f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        bits &= bits - 1;
      }
    }
  }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t size_ = 0;
};

}  // namespace vorax::cli
