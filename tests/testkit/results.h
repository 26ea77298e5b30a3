#pragma once

#include <stdexcept>
#include <string>

#include "base/error.h"

namespace marrowgate::testkit {

/// The value of a success. A failure ends the test with its message.
template <typename T>
T Must(Result<T> result) {
  if (!result) throw std::runtime_error(result.error().Message());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

/// The message of a failure, or "no error".
template <typename T>
std::string ErrorOf(const Result<T>& result) {
  return result ? "no error" : result.error().Message();
}

}  // namespace marrowgate::testkit
