/*
 * Reads and writes whole streams over raw descriptors, hiding short transfers and interrupted
 * calls from the caller. `ReadAll` is built on `ReadChunks`, which hands each piece to a callback.
 */
#include "base/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace marrowgate::base {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) close(fd_);
}

Result<FileDescriptor> FileDescriptor::Open(const std::string& path, int flags, unsigned mode) {
  FileDescriptor file(open(path.c_str(), flags | O_CLOEXEC, mode));
  if (!file) return Fail(Error::FromErrno("open", path));
  return file;
}

Result<std::string> ReadAll(int fd, std::string_view name) {
  std::string content;
  RETURN_IF_ERROR(ReadChunks(fd, name, [&](std::string_view chunk) {
    content += chunk;
    return Result<>();
  }));
  return content;
}

Result<> ReadChunks(int fd, std::string_view name,
                    const std::function<Result<>(std::string_view)>& take) {
  for (char chunk[16384];;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count == 0) return {};
    if (count > 0) {
      // The view points into `chunk`, which the next read overwrites, so `take` must copy what it
      // wants to keep. An error from it ends the reading.
      RETURN_IF_ERROR(take({chunk, static_cast<size_t>(count)}));
    } else if (errno != EINTR) {
      return Fail(Error::FromErrno("read", name));
    }
  }
}

Result<> WriteAll(int fd, std::string_view data, std::string_view name) {
  while (!data.empty()) {
    const ssize_t count = write(fd, data.data(), data.size());
    if (count >= 0) {
      // A write may accept only part of the data; the rest goes out in the next round.
      data.remove_prefix(count);
    } else if (errno == EAGAIN) {  // a parent process may hand us a non-blocking pipe
      pollfd writable{.fd = fd, .events = POLLOUT};
      poll(&writable, 1, -1);
    } else if (errno != EINTR) {
      return Fail(Error::FromErrno("write", name));
    }
  }
  return {};
}

}  // namespace marrowgate::base
