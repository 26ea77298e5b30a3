#pragma once

#include <array>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include "base/guarded.h"
#include "logger/logger.h"

namespace marrowgate::logger {

inline constexpr std::array<std::string_view, 6> kLevelNames = {"debug", "info",  "warn",
                                                                "error", "panic", "fatal"};

/// Takes one whole line. It is called from any thread.
using Sink = std::function<void(std::string_view line)>;

struct CoreOptions {
  logger::Level Level = Level::Info;
  bool Development = false;  ///< one-letter keys, upper-case levels, durations as text
  bool Console = false;      ///< tab-separated text instead of JSON
  Sink Sampled;              ///< gets the first 100 of a message each second, then every 100th
  Sink Complete;             ///< gets every entry
};

struct Entry {
  logger::Level Level;
  base::Time Time;
  std::string_view Name;
  std::source_location Caller;
  std::string_view Message;
  std::string_view Context;
  logger::Fields Fields;
};

/// What all loggers of a process share: the encoding, the sampling and the sinks.
class Core {
 public:
  explicit Core(CoreOptions options) : options_(std::move(options)) {}

  Level MinimumLevel() const { return options_.Level; }
  void Write(const Entry& entry);

  /// The form in which an entry's `Context` holds fields.
  std::string EncodeFields(Fields fields) const;

 private:
  struct Count {
    base::Time ResetAt;
    uint64_t Entries = 0;
  };

  bool Sample(const Entry& entry);

  const CoreOptions options_;
  // Indexed by a hash of level and message, so that its size is fixed whatever is logged.
  base::Guarded<std::array<Count, 4096>> counts_;
};

}  // namespace marrowgate::logger
