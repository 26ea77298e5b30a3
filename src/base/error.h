#pragma once

#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/core.h>
#include <tl/expected.hpp>

// Errors are the vocabulary of every component, so they live in the outer namespace.
namespace marrowgate {

/// A failure, as a value. Each layer puts its own context and a colon in front of the message.
class Error {
 public:
  explicit Error(std::string message, std::error_code cause = {})
      : message_(std::move(message)), cause_(cause) {}

  /// "open /etc/x: no such file or directory"
  static Error FromErrno(std::string_view operation, std::string_view subject, int number = errno);
  static Error Join(std::span<const Error> errors, std::string_view separator = "\n");

  const std::string& Message() const { return message_; }

  /// What a caller may branch on. It survives wrapping.
  std::error_code Cause() const { return cause_; }
  bool Is(std::errc condition) const { return cause_ == condition; }

  Error Wrapped(std::string_view context) const;

 private:
  std::string message_;
  std::error_code cause_;
};

template <typename T = void>
using Result = tl::expected<T, Error>;

/// Converts to a failed `Result` of any type.
using Failure = tl::unexpected<Error>;

inline Failure Fail(Error error) { return Failure(std::move(error)); }

template <typename... Args>
Failure Fail(fmt::format_string<Args...> format, Args&&... args) {
  return Fail(Error(fmt::format(format, std::forward<Args>(args)...)));
}

/// Fails with "<context>: <cause>".
template <typename... Args>
Failure Wrap(const Error& cause, fmt::format_string<Args...> context, Args&&... args) {
  return Fail(cause.Wrapped(fmt::format(context, std::forward<Args>(args)...)));
}

inline Failure Wrap(Error cause) { return Fail(std::move(cause)); }

}  // namespace marrowgate

template <>
struct fmt::formatter<marrowgate::Error> : formatter<string_view> {
  auto format(const marrowgate::Error& error, format_context& context) const {
    return fmt::format_to(context.out(), "{}", error.Message());
  }
};

/// Returns the error of a failed `Result`, wrapped in a context if one is given:
///   RETURN_IF_ERROR(Load(path), "failed to load '{}'", path);
#define RETURN_IF_ERROR(result, ...)                                                     \
  do {                                                                                   \
    if (auto&& checked_ = (result); !checked_)                                           \
      return ::marrowgate::Wrap(std::move(checked_.error()) __VA_OPT__(, ) __VA_ARGS__); \
  } while (false)

/// The same, but keeps the value of a success:
///   ASSIGN_OR_RETURN(const std::string text, ReadFile(path), "reading the key");
#define ASSIGN_OR_RETURN(target, result, ...) \
  MARROWGATE_ASSIGN(MARROWGATE_CONCAT(result_, __COUNTER__), target, result, __VA_ARGS__)

#define MARROWGATE_ASSIGN(name, target, result, ...)                                        \
  auto name = (result);                                                                     \
  if (!name) return ::marrowgate::Wrap(std::move(name.error()) __VA_OPT__(, ) __VA_ARGS__); \
  target = std::move(*name)
#define MARROWGATE_CONCAT(a, b) MARROWGATE_CONCAT_EXPANDED(a, b)
#define MARROWGATE_CONCAT_EXPANDED(a, b) a##b
