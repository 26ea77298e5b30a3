/*
 * Builds error messages while carrying the cause along, so that a caller can still branch on it.
 */
#include "base/error.h"

#include "base/text.h"

namespace marrowgate {

Error Error::FromErrno(std::string_view operation, std::string_view subject, int number) {
  const std::error_code cause(number, std::generic_category());
  return Error(fmt::format("{}{}{}: {}", operation, subject.empty() ? "" : " ", subject,
                           base::ToLower(cause.message())),
               cause);
}

Error Error::Join(std::span<const Error> errors, std::string_view separator) {
  std::string message;
  for (const Error& error : errors) {
    // Comparing addresses finds the first element, which gets no separator before it.
    if (&error != errors.data()) message += separator;
    message += error.Message();
  }
  // Only the first error's cause survives; an empty span gives an empty message and no cause.
  return Error(std::move(message), errors.empty() ? std::error_code() : errors.front().Cause());
}

Error Error::Wrapped(std::string_view context) const {
  return Error(fmt::format("{}: {}", context, message_), cause_);
}

}  // namespace marrowgate
