#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace marrowgate::age {

inline constexpr std::string_view kVersionLine = "age-encryption.org/v1";

/// The file key, wrapped for one recipient. The first argument names the kind of recipient.
struct Stanza {
  std::vector<std::string> Arguments;
  std::string Body;
};

/// The views point into the file that was parsed.
struct Header {
  std::vector<Stanza> Stanzas;
  std::string_view Signed;  ///< what the MAC covers
  std::string Mac;
  std::string_view Rest;  ///< the nonce and the payload
};

Result<Header> ParseHeader(std::string_view file);

/// A header of one stanza, as far as its MAC covers it.
std::string FormatHeader(const Stanza& stanza);

std::string EncodeUnpadded(std::string_view bytes);

/// Base64 that refuses every text but the one that encoding would give.
std::optional<std::string> DecodeCanonical(std::string_view text,
                                           base::Padding padding = base::Padding::Omitted);

}  // namespace marrowgate::age
