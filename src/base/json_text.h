#pragma once

#include <charconv>
#include <concepts>
#include <string_view>

#include "base/buffer.h"
#include "base/error.h"

// The pieces of JSON text, under every encoder of the system.
namespace marrowgate::base {

/// Whether <, > and & are written as \u003c, \u003e and \u0026, as they are in records.
enum class EscapeHtml : bool { No, Yes };

/// Any bytes make a valid string: what is not UTF-8 becomes U+FFFD.
void AppendJsonString(Buffer& out, std::string_view text, EscapeHtml html = EscapeHtml::Yes);

template <std::integral T>
void AppendJsonNumber(Buffer& out, T value) {
  char* const start = out.Reserve(20);
  out.Commit(std::to_chars(start, start + 20, value).ptr);
}

/// The shortest digits that read back the same, with an exponent only below 1e-6 and from 1e21.
/// NaN and the infinities have no JSON form.
Result<> AppendJsonNumber(Buffer& out, double value);
Result<> AppendJsonNumber(Buffer& out, float value);

/// Appends valid, compact JSON spread over lines, with `indent` for each level.
void AppendIndentedJson(Buffer& out, std::string_view compact, std::string_view indent);

}  // namespace marrowgate::base
