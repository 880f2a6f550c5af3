/*
 * Appends texts to an open buffer, compresses that buffer with zstd when the next text would
 * overfill it, and reads a text back by its index. Each text is stored after its length, so the
 * starts within a sealed block need not be kept: they are rebuilt from the lengths after
 * decompression. Reads of recent texts come straight from the open buffer, the others from the
 * block held in the Reader.
 */
#include "run/packed.hpp"

#include <zstd.h>

#include <algorithm>
#include <new>

namespace vorax::cli {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// The fastest of the standard levels: warnings' texts repeat so much that it packs them about
// twenty to one.
constexpr int kLevel = 1;

}  // namespace

// 300 becomes the bytes AC 02: the low seven bits with the high bit set, then 300 >> 7 = 2.
void putNumber(std::string& out, std::uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

std::uint64_t takeNumber(std::string_view& in) {
  std::uint64_t n = 0;
  int shift = 0;
  while (!in.empty()) {
    const auto c = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    n |= std::uint64_t{c & 0x7fu} << shift;
    if ((c & 0x80) == 0) break;
    shift += 7;
  }
  return n;
}

void PackedTexts::push_back(std::string_view text) {
  // Sealing first keeps every start within kBlockBytes, so it fits 32 bits. A text larger than a
  // block is still stored whole.
  if (!open_.empty() && open_.size() + text.size() > kBlockBytes) seal();
  openAt_.push_back(static_cast<std::uint32_t>(open_.size()));
  putNumber(open_, text.size());
  open_.append(text);
  ++count_;
}

void PackedTexts::seal() {
  Block b;
  // The text being pushed is not counted yet: with 500 texts, 200 of them open, the block starts
  // at 300.
  b.first = count_ - openAt_.size();
  b.count = openAt_.size();
  b.plain = open_.size();
  b.packed.resize(ZSTD_compressBound(open_.size()));
  const std::size_t n =
      ZSTD_compress(b.packed.data(), b.packed.size(), open_.data(), open_.size(), kLevel);
  if (ZSTD_isError(n)) throw std::bad_alloc();  // only for want of memory
  b.packed.resize(n);
  b.packed.shrink_to_fit();
  blocks_.push_back(std::move(b));
  open_.clear();
  openAt_.clear();
}

void PackedTexts::index(std::string_view plain, std::size_t count, std::vector<std::uint32_t>& at) {
  at.clear();
  at.reserve(count);
  const std::size_t size = plain.size();
  for (std::size_t k = 0; k < count; ++k) {
    at.push_back(static_cast<std::uint32_t>(size - plain.size()));
    plain.remove_prefix(static_cast<std::size_t>(takeNumber(plain)));
  }
}

// For a text still in the open buffer, the view points into open_, so a later push_back may also
// invalidate it.
std::string_view PackedTexts::read(std::size_t k, Reader& reader) const {
  const std::string* plain = &open_;
  const std::vector<std::uint32_t>* at = &openAt_;
  std::size_t first = count_ - openAt_.size();
  if (k < first) {
    // Finds the first block starting after k and steps back one: with starts 0, 300 and 700, text
    // 450 is in block 1.
    const auto b = std::upper_bound(blocks_.begin(), blocks_.end(), k,
                                    [](std::size_t x, const Block& y) { return x < y.first; }) -
                   1;
    const auto which = static_cast<std::size_t>(b - blocks_.begin());
    if (which != reader.block_ || reader.texts_ != this) {
      reader.block_ = static_cast<std::size_t>(-1);  // until the block is read whole
      reader.texts_ = this;
      reader.plain_.resize(b->plain);
      const std::size_t n = ZSTD_decompress(reader.plain_.data(), reader.plain_.size(),
                                            b->packed.data(), b->packed.size());
      if (ZSTD_isError(n)) throw std::bad_alloc();
      index(reader.plain_, b->count, reader.at_);
      reader.block_ = which;
    }
    plain = &reader.plain_;
    at = &reader.at_;
    first = b->first;
  }
  std::string_view text = std::string_view(*plain).substr((*at)[k - first]);
  const auto n = static_cast<std::size_t>(takeNumber(text));
  return text.substr(0, n);
}

}  // namespace vorax::cli
