#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace marrowgate::base {

/// Growing text for encoders. Unlike a string it lends out uninitialised room, so that one check
/// covers many characters.
class Buffer {
 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept { *this = std::move(other); }
  Buffer& operator=(Buffer&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  std::string_view View() const { return {data_.get(), size_}; }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  /// Room for `count` more characters. Write there, then `Commit` the end of what was written.
  char* Reserve(size_t count) {
    if (count > capacity_ - size_) [[unlikely]]
      Grow(count);
    return data_.get() + size_;
  }
  void Commit(const char* end) { size_ = end - data_.get(); }

  void Append(std::string_view text) {
    Commit(std::copy(text.begin(), text.end(), Reserve(text.size())));
  }
  void Append(char c) {
    *Reserve(1) = c;
    ++size_;
  }

  /// Keeps the first `size` characters, and all of the memory.
  void Truncate(size_t size) { size_ = std::min(size, size_); }
  void Clear() { size_ = 0; }

 private:
  [[gnu::noinline]] void Grow(size_t count) {
    capacity_ = std::max({size_ + count, capacity_ * 2, size_t{256}});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
    std::copy_n(data_.get(), size_, grown.get());
    data_ = std::move(grown);
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace marrowgate::base
