// Long lists of short texts kept compressed in memory: a routine that warns a million times
// leaves a million print records and as many explanations, which as strings would outweigh the
// host's own arrays. The texts are gathered into blocks of about a megabyte, each compressed on
// its own once full, and read back a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorax::cli {

// A whole number in as few bytes as it needs (seven bits a byte, the high bit set on all but
// the last), and read back from the front of `in`, which it leaves after the number.
void putNumber(std::string& out, std::uint64_t n);
std::uint64_t takeNumber(std::string_view& in);

class PackedTexts {
 public:
  // What one reader keeps from read to read: the block it decompressed last. Readers on
  // threads of their own each have one, and then read the same texts at the same time.
  class Reader {
    friend class PackedTexts;
    const PackedTexts* texts_ = nullptr;                // whose block plain_ holds
    std::size_t block_ = static_cast<std::size_t>(-1);  // the block in plain_
    std::string plain_;
    std::vector<std::uint32_t> at_;
  };

  void push_back(std::string_view text);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Text k. Reading in increasing order costs one decompression per block; the view holds
  // until the reader's next read.
  std::string_view read(std::size_t k, Reader& reader) const;
  // The same through a reader of the texts' own, for one thread.
  std::string_view operator[](std::size_t k) const { return read(k, reader_); }

 private:
  struct Block {
    std::string packed;
    std::size_t first = 0;  // index of its first text
    std::size_t count = 0;
    std::size_t plain = 0;  // bytes before compression
  };
  void seal();  // compresses the open block
  static void index(std::string_view plain, std::size_t count, std::vector<std::uint32_t>& at);

  std::vector<Block> blocks_;
  std::string open_;                   // texts not yet compressed, each after its length
  std::vector<std::uint32_t> openAt_;  // where each of them starts in open_
  std::size_t count_ = 0;
  mutable Reader reader_;
};

}  // namespace vorax::cli
