/*
 * Parses JSON text into Boost documents and writes documents back as compact text. The appending
 * functions call each other down the tree and share one buffer, leaving strings and numbers to
 * `base/json_text.h`; the first failure stops the walk, and the partial text is dropped.
 */
#include "base/json.h"

#include <algorithm>
#include <vector>

#include <boost/json/parser.hpp>

#include "base/json_text.h"

namespace marrowgate::base {
namespace {

namespace json = boost::json;

Result<> Append(Buffer& out, const json::value& value, KeyOrder order);

Result<> AppendObject(Buffer& out, const json::object& object, KeyOrder order) {
  std::vector<const json::key_value_pair*> members;
  for (const auto& member : object) members.push_back(&member);
  if (order == KeyOrder::Sorted) {
    // Keys compare byte by byte as unsigned values, so "B" comes before "a".
    std::ranges::sort(members, {}, [](auto* member) { return std::string_view(member->key()); });
  }
  out.Append('{');
  for (const auto* member : members) {
    if (member != members.front()) out.Append(',');
    AppendJsonString(out, member->key());
    out.Append(':');
    RETURN_IF_ERROR(Append(out, member->value(), order));
  }
  out.Append('}');
  return {};
}

Result<> AppendArray(Buffer& out, const json::array& array, KeyOrder order) {
  out.Append('[');
  for (const json::value& item : array) {
    if (&item != array.data()) out.Append(',');
    RETURN_IF_ERROR(Append(out, item, order));
  }
  out.Append(']');
  return {};
}

Result<> Append(Buffer& out, const json::value& value, KeyOrder order) {
  switch (value.kind()) {
    case json::kind::null: out.Append("null"); break;
    case json::kind::bool_: out.Append(value.get_bool() ? "true" : "false"); break;
    case json::kind::int64: AppendJsonNumber(out, value.get_int64()); break;
    case json::kind::uint64: AppendJsonNumber(out, value.get_uint64()); break;
    case json::kind::string: AppendJsonString(out, value.get_string()); break;
    // NaN and the infinities fail here; the other scalars always have a JSON form.
    case json::kind::double_: return AppendJsonNumber(out, value.get_double());
    case json::kind::array: return AppendArray(out, value.get_array(), order);
    case json::kind::object: return AppendObject(out, value.get_object(), order);
  }
  return {};
}

}  // namespace

Result<json::value> ParseJson(std::string_view text, JsonTail tail) {
  // As `boost::json::parse` does, the parser works in this buffer until a document outgrows it.
  unsigned char stack[BOOST_JSON_STACK_BUFFER_SIZE];
  // The limit on nesting also bounds the recursion when a parsed document is written. `stack` is
  // declared first because it must outlive the parser; the released value does not live in it.
  json::parser parser({}, {.max_depth = 256}, stack);
  json::error_code failed;
  if (tail == JsonTail::Ignored) {
    // This stops after the first complete value, where `write` reports extra data; both fail on an
    // incomplete one.
    parser.write_some(text, failed);
  } else {
    parser.write(text, failed);
  }
  if (failed) return Fail("invalid JSON: {}", failed.message());
  return Result<json::value>(tl::in_place, parser.release());
}

Result<std::string> MarshalJson(const json::value& document, KeyOrder order) {
  Buffer out;
  RETURN_IF_ERROR(Append(out, document, order));
  return std::string(out.View());
}

}  // namespace marrowgate::base
