#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/guarded.h"
#include "logger/logger.h"

namespace marrowgate::testkit {

/// A logger whose entries, of every level and unsampled, a test can read as JSON lines.
class CapturedLog {
 public:
  CapturedLog();

  const logger::Logger& Logger() const { return logger_; }
  std::string Text() const { return *text_->Lock(); }

  /// How often `text` stands in the log.
  int Count(std::string_view text) const;
  [[nodiscard]] bool WaitFor(std::string_view text, int count = 1) const;

 private:
  std::shared_ptr<base::Guarded<std::string>> text_;
  logger::Logger logger_;
};

}  // namespace marrowgate::testkit
