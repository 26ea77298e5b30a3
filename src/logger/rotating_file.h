#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/file_descriptor.h"
#include "base/guarded.h"
#include "base/queue.h"
#include "base/thread.h"

namespace marrowgate::logger {

struct RotationOptions {
  std::string Path;
  uint64_t MaxBytes = 0;
  base::Duration MaxAge{};  ///< of a rotated file; zero for any
  int64_t MaxBackups = 0;   ///< zero for all
  bool Compress = false;
};

/// A log file that is set aside as "name-2025-01-31T23-59-59.000.log" before it grows too large.
/// Old files are compressed and removed on a thread of its own, so that no writer waits for that.
class RotatingFile {
 public:
  explicit RotatingFile(RotationOptions options);
  ~RotatingFile() { tidyRequests_.Close(); }

  /// Opens the file if need be, so a directory that appears later is picked up.
  Result<> Write(std::string_view line);

 private:
  struct Current {
    base::FileDescriptor File;
    uint64_t Size = 0;
    base::Time RotatedAt;
  };

  Result<> Open(Current& current);
  Result<> Rotate(Current& current);
  std::string BackupPath(base::Time time) const;
  void Tidy() const;

  const RotationOptions options_;
  base::Guarded<Current> current_;
  base::Queue<bool> tidyRequests_{1};
  std::jthread tidier_;
};

}  // namespace marrowgate::logger
