#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/queue.h"

namespace marrowgate::datastreams {

/// The operator that failed. The numbers show in messages.
enum class ErrorCode { Run, Filter, Map, Sink, Expand, KeyBy, Window };

std::string_view String(ErrorCode code);

/// What an operator puts on the error queue of its chain.
struct Error {
  Error(ErrorCode code, std::string_view segment, const marrowgate::Error& cause);

  /// A caller's error as it stands, with no code.
  explicit Error(const marrowgate::Error& cause) : Message(cause.Message()) {}

  std::optional<ErrorCode> Code;
  std::string Segment;  ///< stays empty: the name is in `Message`
  std::string Message;
};

/// A send waits for room even after a cancellation, so the owner reads until the chain has ended.
/// Once the queue is closed, errors are dropped.
using ErrorQueue = std::shared_ptr<base::Queue<Error>>;

inline ErrorQueue NewErrorQueue(size_t capacity) {
  return std::make_shared<base::Queue<Error>>(capacity);
}

}  // namespace marrowgate::datastreams
