#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace marrowgate::logger {

enum class Level : uint8_t { Debug, Info, Warn, Error, Panic, Fatal };

/// A named value of a log entry. It borrows its text, so it lives only within the logging call.
struct Field {
  using TextList = std::span<const std::string>;
  using Writer = std::function<void(std::initializer_list<Field>)>;

  struct Object {
    const void* Self;
    void (*Describe)(const void* self, const Writer& write);
  };

  Field(std::string_view key, std::string_view text) : Key(key), Value(text) {}
  Field(std::string_view key, const marrowgate::Error& error) : Field(key, error.Message()) {}
  Field(std::string_view key, const std::vector<std::string>& texts)
      : Key(key), Value(TextList(texts)) {}
  Field(std::string_view key, base::Duration duration) : Key(key), Value(duration) {}
  Field(std::string_view key, std::floating_point auto number) : Key(key), Value(double{number}) {}

  template <std::integral T>
  Field(std::string_view key, T number) : Key(key) {
    if constexpr (std::same_as<T, bool>) {
      Value = number;
    } else if constexpr (std::signed_integral<T>) {
      Value = int64_t{number};
    } else {
      Value = uint64_t{number};
    }
  }

  /// A value that is written as an object: it passes its members to the function that it is given.
  template <typename T>
  requires requires(const T& object, const Writer& write) { object.LogFields(write); }
  Field(std::string_view key, const T& object)
      : Key(key), Value(Object{&object, [](const void* self, const Writer& write) {
                                 static_cast<const T*>(self)->LogFields(write);
                               }}) {}

  std::string_view Key;
  std::variant<std::string_view, bool, int64_t, uint64_t, double, base::Duration, TextList, Object>
      Value;
};

using Fields = std::initializer_list<Field>;

class Core;

/// A named handle on the process's log. Copy it freely and use it from any thread.
///
///   log.Warn("failed get operation for device", {{"ip", ip}, {"error", error}});
class Logger {
  using Where = std::source_location;

 public:
  /// Discards everything.
  Logger() = default;
  explicit Logger(std::shared_ptr<Core> core);

  /// A child, whose name is this one's, a dot and `name`.
  Logger Named(std::string_view name) const;

  /// A child that adds `fields` to each of its entries.
  Logger With(Fields fields) const;

  /// Ask before doing work that only an entry needs.
  bool Enabled(Level level) const { return core_ && level >= level_; }

  void Log(Level level, std::string_view message, Fields fields = {},
           Where where = Where::current()) const {
    if (Enabled(level)) Write(level, message, fields, where);
  }

  void Debug(std::string_view message, Fields fields = {}, Where where = Where::current()) const {
    Log(Level::Debug, message, fields, where);
  }
  void Info(std::string_view message, Fields fields = {}, Where where = Where::current()) const {
    Log(Level::Info, message, fields, where);
  }
  void Warn(std::string_view message, Fields fields = {}, Where where = Where::current()) const {
    Log(Level::Warn, message, fields, where);
  }
  void Error(std::string_view message, Fields fields = {}, Where where = Where::current()) const {
    Log(Level::Error, message, fields, where);
  }

  /// Both log and end the process with status 1. They are for start-up only.
  [[noreturn]] void Panic(std::string_view message, Fields fields = {},
                          Where where = Where::current()) const;
  [[noreturn]] void Fatal(std::string_view message, Fields fields = {},
                          Where where = Where::current()) const;

 private:
  void Write(Level level, std::string_view message, Fields fields, Where where) const;

  std::shared_ptr<Core> core_;
  Level level_ = Level::Info;
  std::string name_;
  std::string context_;  // the fields of `With`, already encoded
};

/// The unnamed logger of the process, for code that is handed none. Until it is replaced, it
/// discards everything.
Logger Global();
void ReplaceGlobal(Logger logger);

/// An error with a code such as "kafka/send-message-failure", by which operators find it.
struct CodedError {
  void Log(const Logger& log, std::source_location where = std::source_location::current()) const {
    log.Error(Message, {{"code", Code}, {"reason", Cause}}, where);
  }

  Error Cause;
  std::string Code;
  std::string Message;
};

}  // namespace marrowgate::logger
