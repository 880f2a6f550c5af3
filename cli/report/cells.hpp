// A table's cells as the report keeps them: a cell as the outputs read it (`Cell`), and the
// cells of a row stored compactly (`Cells`).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "report/classify.hpp"

namespace vorax::cli {

// A table cell: what it holds after the routine and, when its bit pattern changed, before.
// Tables keep their cells compactly (`Cells`); this is a cell as the outputs read it.
struct Cell {
  bool used = true;         // false: a cell the routine leaves alone ("-")
  bool changed = false;     // shown as "after <- before"
  bool givenBlank = false;  // given in the problem file with a value that counts as not given
  Category category = Category::Untouched;
  double after = 0;
  double before = 0;
  // Given in the problem file as NaN or an infinity, in a value the routine reconciles or tests
  // (a value its tables show): a category alone would not tell it from a number.
  bool notANumber = false;
};

// The cells of a table row, kept compactly:
// - each cell's category and flags in one byte;
// - the values after: 8 bytes a cell. Where most cells of the row hold the same value after (the
//   cells nobody gave), that value is kept once, and the cells holding another are listed with
//   their column (12 bytes each);
// - the values before: only those of the cells that changed, with their column (12 bytes each);
//   where every cell that changed held the same value before (a result the routine writes over
//   zeros), that value once.
class Cells {
 public:
  Cells() = default;
  explicit Cells(std::size_t n) : marks_(n, pack(Cell{})), after_(n, 0.0) {}

  std::size_t size() const { return marks_.size(); }
  bool empty() const { return marks_.empty(); }
  Cell operator[](std::size_t k) const {
    const std::uint8_t m = marks_[k];
    const double now = after(k);
    Cell c{.used = (m & kUsed) != 0,
           .changed = (m & kChanged) != 0,
           .givenBlank = (m & kGivenBlank) != 0,
           .category = static_cast<Category>(m & 0x0f),
           .after = now,
           .before = now,
           .notANumber = notANumber(k)};
    if (c.changed) c.before = oneBefore() ? before_.front() : listed(changedAt_, before_, k, now);
    return c;
  }
  // Parts of cell k that need no value looked up.
  Category category(std::size_t k) const { return static_cast<Category>(marks_[k] & 0x0f); }
  bool used(std::size_t k) const { return (marks_[k] & kUsed) != 0; }
  bool changed(std::size_t k) const { return (marks_[k] & kChanged) != 0; }
  bool notANumber(std::size_t k) const {
    return std::binary_search(notANumberAt_.begin(), notANumberAt_.end(),
                              static_cast<std::uint32_t>(k));
  }
  // How many cells of the row were given as NaN or an infinity.
  std::size_t notANumberCount() const { return notANumberAt_.size(); }
  void push_back(const Cell& c);
  // Cell k in place; cells that changed are set in column order.
  void set(std::size_t k, const Cell& c);
  // Called once the row is complete. Packs the values into the compact form and frees the room
  // the vectors kept for growing.
  void finish();

  // The cells in column order; the values listed apart are walked along, not searched for.
  class Iterator {
   public:
    using value_type = Cell;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using reference = Cell;
    using pointer = void;
    Iterator() = default;
    Iterator(const Cells* cells, std::size_t k) : cells_(cells), column_(k) {}
    Cell operator*() const {
      const Cells& c = *cells_;
      const std::uint8_t m = c.marks_[column_];
      double now = c.common_;
      if (c.after_.size() == c.marks_.size()) {
        now = c.after_[column_];
      } else if ((m & kOther) != 0) {
        now = c.otherAfter_[other_];
      }
      return Cell{.used = (m & kUsed) != 0,
                  .changed = (m & kChanged) != 0,
                  .givenBlank = (m & kGivenBlank) != 0,
                  .category = static_cast<Category>(m & 0x0f),
                  .after = now,
                  .before = (m & kChanged) == 0 ? now
                            : c.oneBefore()     ? c.before_.front()
                                                : c.before_[changed_],
                  .notANumber = !c.notANumberAt_.empty() && c.notANumber(column_)};
    }
    Iterator& operator++() {
      const std::uint8_t m = cells_->marks_[column_];
      other_ += (m & kOther) != 0;
      changed_ += (m & kChanged) != 0;
      ++column_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const Iterator& o) const { return column_ == o.column_; }

   private:
    const Cells* cells_ = nullptr;
    std::size_t column_ = 0;
    std::size_t other_ = 0;    // cells before this column whose value after is listed apart
    std::size_t changed_ = 0;  // cells before this column that changed
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  static constexpr std::uint8_t kUsed = 0x10;
  static constexpr std::uint8_t kChanged = 0x20;
  static constexpr std::uint8_t kGivenBlank = 0x40;
  static constexpr std::uint8_t kOther = 0x80;  // compact: a value after of its own
  static std::uint8_t pack(const Cell& c);
  void keepBefore(std::size_t k, const Cell& c);
  void keepNotANumber(std::size_t k, bool notANumber);
  double after(std::size_t k) const {
    if (after_.size() == marks_.size()) return after_[k];
    return (marks_[k] & kOther) != 0 ? listed(otherAt_, otherAfter_, k, common_) : common_;
  }
  // The value at column k where `at` lists it, else `otherwise`.
  static double listed(const std::vector<std::uint32_t>& at, const std::vector<double>& values,
                       std::size_t k, double otherwise);
  void unfinish();  // back to a value after per cell, and a value before per cell changed
  // Compact: the one value every cell that changed held before, in before_ alone.
  bool oneBefore() const { return changedAt_.empty() && !before_.empty(); }

  std::vector<std::uint8_t> marks_;          // category in the low four bits, then the flags
  std::vector<double> after_;                // per cell; empty when the row is kept compact:
  double common_ = 0;                        // then the value after most cells hold,
  std::vector<std::uint32_t> otherAt_;       // the columns of those that hold another, ascending,
  std::vector<double> otherAfter_;           // and what they hold
  std::vector<std::uint32_t> notANumberAt_;  // the columns of the cells given as NaN, ascending
  std::vector<std::uint32_t> changedAt_;     // columns of the cells that changed, ascending
  std::vector<double> before_;               // their values before (compact: see oneBefore)
};

}  // namespace vorax::cli
