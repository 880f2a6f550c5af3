/*
 * Builds and edits the compact form of a table row. Both writers first undo any packing with
 * unfinish, then update the value, the mark byte and the sorted column lists together; finish
 * packs the row again and may be called repeatedly. No flag records the form: it is read from the
 * sizes of the vectors, so the parallel vectors must stay in step.
 */
#include "report/cells.hpp"

#include <algorithm>
#include <bit>

namespace vorax::cli {

std::uint8_t Cells::pack(const Cell& c) {
  // The category must fit in the low four bits. kOther is left clear, since only finish sets it,
  // and notANumber has its own column list.
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c.category) | (c.used ? kUsed : 0) |
                                   (c.changed ? kChanged : 0) | (c.givenBlank ? kGivenBlank : 0));
}

namespace {

// Comparing bits keeps 0.0 apart from -0.0 and lets a NaN match the same NaN, which == would not.
std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace

double Cells::listed(const std::vector<std::uint32_t>& at, const std::vector<double>& values,
                     std::size_t k, double otherwise) {
  const auto found = std::lower_bound(at.begin(), at.end(), static_cast<std::uint32_t>(k));
  return found != at.end() && *found == k ? values[static_cast<std::size_t>(found - at.begin())]
                                          : otherwise;
}

// The value before of a cell that changed (else it has the bits of the value after).
void Cells::keepBefore(std::size_t k, const Cell& c) {
  const auto column = static_cast<std::uint32_t>(k);
  // Cells set in column order: past every cell listed so far.
  if (changedAt_.empty() || changedAt_.back() < column) {
    if (c.changed) {
      changedAt_.push_back(column);
      before_.push_back(c.before);
    }
    return;
  }
  const auto at = std::lower_bound(changedAt_.begin(), changedAt_.end(), column);
  // Taken as an index now, because changing changedAt_ invalidates the iterator and before_ needs
  // the same position. With columns 1 and 4 listed, setting column 3 inserts at index 1 in both.
  const auto place = at - changedAt_.begin();
  const bool listed = at != changedAt_.end() && *at == column;
  if (!c.changed) {
    if (listed) {
      changedAt_.erase(at);
      before_.erase(before_.begin() + place);
    }
    return;
  }
  if (listed) {
    before_[static_cast<std::size_t>(place)] = c.before;
    return;
  }
  changedAt_.insert(at, column);
  before_.insert(before_.begin() + place, c.before);
}

void Cells::keepNotANumber(std::size_t k, bool notANumber) {
  const auto column = static_cast<std::uint32_t>(k);
  const auto at = std::lower_bound(notANumberAt_.begin(), notANumberAt_.end(), column);
  const bool listed = at != notANumberAt_.end() && *at == column;
  if (notANumber && !listed) notANumberAt_.insert(at, column);
  if (!notANumber && listed) notANumberAt_.erase(at);
}

void Cells::unfinish() {
  // Reads the old marks to find the changed cells, so it must run before a caller alters any mark.
  if (oneBefore()) {
    const double was = before_.front();
    before_.clear();
    for (std::size_t k = 0; k < marks_.size(); ++k) {
      if ((marks_[k] & kChanged) == 0) continue;
      changedAt_.push_back(static_cast<std::uint32_t>(k));
      before_.push_back(was);
    }
  }
  // The values after are packed independently of the values before, so either may need unpacking
  // alone.
  if (after_.size() == marks_.size()) return;
  after_.assign(marks_.size(), common_);
  for (std::size_t o = 0; o < otherAt_.size(); ++o) {
    after_[otherAt_[o]] = otherAfter_[o];
    marks_[otherAt_[o]] &= static_cast<std::uint8_t>(~kOther);
  }
  std::vector<std::uint32_t>().swap(otherAt_);
  std::vector<double>().swap(otherAfter_);
}

void Cells::push_back(const Cell& c) {
  unfinish();
  after_.push_back(c.after);
  marks_.push_back(pack(c));
  keepBefore(marks_.size() - 1, c);
  if (c.notANumber) keepNotANumber(marks_.size() - 1, true);
}

void Cells::set(std::size_t k, const Cell& c) {
  unfinish();
  after_[k] = c.after;
  marks_[k] = pack(c);
  keepBefore(k, c);
  // A plain number still needs the call when the list has entries, to drop one left by the cell
  // replaced.
  if (c.notANumber || !notANumberAt_.empty()) keepNotANumber(k, c.notANumber);
}

void Cells::finish() {
  unfinish();
  // The value most cells hold, if one holds more than half (a majority vote), kept once with
  // the others listed, when that is smaller.
  std::uint64_t candidate = 0;
  std::size_t votes = 0;
  for (const double x : after_) {
    if (votes == 0) candidate = bitsOf(x);
    if (bitsOf(x) == candidate) {
      ++votes;
    } else {
      --votes;
    }
  }
  // The vote yields a mere candidate, so its exceptions are counted: 1, 1, 2, 2, 3 ends on 3 with
  // four others, and 48 < 40 fails, leaving the row unpacked.
  std::size_t others = 0;
  for (const double x : after_) others += bitsOf(x) != candidate;
  if (!after_.empty() && others * 12 < after_.size() * 8) {
    common_ = std::bit_cast<double>(candidate);
    otherAt_.reserve(others);
    otherAfter_.reserve(others);
    for (std::size_t k = 0; k < after_.size(); ++k) {
      if (bitsOf(after_[k]) == candidate) continue;
      marks_[k] |= kOther;
      otherAt_.push_back(static_cast<std::uint32_t>(k));
      otherAfter_.push_back(after_[k]);
    }
    std::vector<double>().swap(after_);
  } else {
    after_.shrink_to_fit();
  }
  marks_.shrink_to_fit();
  // The values before, once where every cell that changed held the same.
  if (before_.size() > 1 && std::all_of(before_.begin(), before_.end(), [this](double x) {
        return bitsOf(x) == bitsOf(before_.front());
      })) {
    std::vector<std::uint32_t>().swap(changedAt_);
    std::vector<double>(1, before_.front()).swap(before_);
    return;
  }
  changedAt_.shrink_to_fit();
  before_.shrink_to_fit();
}

}  // namespace vorax::cli
