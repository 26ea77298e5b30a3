#pragma once

#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "base/error.h"

// JSON documents, for everything off the road. Records are encoded by `jzdata::JsonEncoder`.
namespace marrowgate::base {

/// What text after the document's first value means.
enum class JsonTail : bool { Refused, Ignored };

Result<boost::json::value> ParseJson(std::string_view text, JsonTail tail = JsonTail::Refused);

/// The order of an object's members in JSON text.
enum class KeyOrder : bool { AsStored, Sorted };

/// Compact JSON whose texts and numbers look as they do in records.
Result<std::string> MarshalJson(const boost::json::value& document,
                                KeyOrder order = KeyOrder::AsStored);

}  // namespace marrowgate::base
