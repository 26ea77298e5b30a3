/*
 * Declares an owner for a descriptor, in which -1 stands for none, and functions that read or
 * write through a descriptor without taking ownership of it.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace marrowgate::base {

/// Owns a file descriptor, and closes it.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  // The parameter takes over the source; after the swap it holds the old descriptor and closes it
  // on going out of scope.
  FileDescriptor& operator=(FileDescriptor other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor();

  /// `open`, always close-on-exec.
  static Result<FileDescriptor> Open(const std::string& path, int flags, unsigned mode = 0);

  int Get() const { return fd_; }
  // The caller must close the result; the destructor then finds -1 and does nothing.
  int Release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

/// `name` is what an error calls the descriptor.
Result<std::string> ReadAll(int fd, std::string_view name);
Result<> ReadChunks(int fd, std::string_view name,
                    const std::function<Result<>(std::string_view)>& take);
Result<> WriteAll(int fd, std::string_view data, std::string_view name);

}  // namespace marrowgate::base
