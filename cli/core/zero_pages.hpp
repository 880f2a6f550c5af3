// Memory of its own, mapped anonymously and privately: every byte reads 0 until written, and a
// page takes memory only once something is written in it, so that a large array of mostly zero
// cells costs little. The whole pages at its front can be given back early (releaseFront); the
// rest is unmapped when it goes.
#pragma once

#include <cstddef>
#include <utility>

namespace vorax::cli {

class ZeroPages {
 public:
  ZeroPages() = default;
  // At least `bytes` bytes, a whole number of pages (none for 0); std::bad_alloc when the system
  // gives none.
  explicit ZeroPages(std::size_t bytes);
  ZeroPages(ZeroPages&& other) noexcept { swap(other); }
  ZeroPages& operator=(ZeroPages&& other) noexcept {
    ZeroPages gone(std::move(other));
    swap(gone);
    return *this;
  }
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;
  ~ZeroPages();

  void* data() const { return base_; }
  std::size_t bytes() const { return bytes_; }
  // Gives back every whole page of the first `bytes` bytes (none of them is read again); the
  // last page goes with them when `bytes` reaches the end.
  void releaseFront(std::size_t bytes);

  static std::size_t pageBytes();

 private:
  void swap(ZeroPages& other) noexcept;

  void* base_ = nullptr;
  std::size_t bytes_ = 0;     // of the mapping
  std::size_t released_ = 0;  // bytes from its start already unmapped, a multiple of the page
};

}  // namespace vorax::cli
