/*
 * Turns a record's fields into one JSON object at the end of the caller's buffer. Flat output has
 * two paths: WriteByPlace serves records without owned names and reuses the order of the last
 * record, while a single owned name sends the whole record to WriteByText. Nested output is sorted
 * by NestedLess, and WriteLevel relies on that to find an object's members side by side. The
 * scratch vectors carry over between calls, so one encoder must not serve two threads at once.
 */
#include "jzdata/json_encoder.h"

#include <algorithm>
#include <bit>

#include "base/json_text.h"
#include "base/time_text.h"

namespace marrowgate::jzdata {
namespace {

using base::Buffer;
using Kind = Value::Kind;

// A peer's name may be all dots, and each is a level of recursion.
constexpr int kMaxDepth = 128;

// Members and items are each followed by a comma; the last one becomes the closing bracket.
void Close(Buffer& out, char bracket) {
  // An empty list or object still has its opening bracket last, so nothing is cut and `[]` or `{}`
  // comes out.
  if (out.View().back() == ',') out.Truncate(out.Size() - 1);
  out.Append(bracket);
}

void AppendKey(Buffer& out, std::string_view name) {
  base::AppendJsonString(out, name);
  out.Append(':');
}

// Writes the key, and gives its end with `room` more after it. Whole blocks are quicker to copy
// than the exact length.
inline char* WriteKey(Buffer& out, FieldName name, size_t room) {
  // The value follows directly, so JsonKey must already hold the quotes and the colon, and its
  // storage must be readable to the end of the last block. With blocks of 16, say, a key of 21
  // bytes copies 32 and the result is start + 21; the 11 surplus bytes are overwritten or never
  // committed.
  const std::string_view key = name.JsonKey();
  char* const start = out.Reserve(key.size() + FieldName::kKeyBlock + room);
  for (size_t i = 0; i < key.size(); i += FieldName::kKeyBlock) {
    std::memcpy(start + i, key.data() + i, FieldName::kKeyBlock);
  }
  return start + key.size();
}

void AppendAddress(Buffer& out, const base::IPAddress& address) {
  char* next = out.Reserve(base::IPAddress::kMaxTextSize + 2);
  *next++ = '"';
  next = address.Format(next);
  *next++ = '"';
  out.Commit(next);
}

// A failure leaves the bracket and the earlier items behind; for the encoder, AllOrNothing removes
// them.
Result<> AppendList(Buffer& out, std::span<const Value> items) {
  out.Append('[');
  for (const Value& item : items) {
    RETURN_IF_ERROR(AppendJson(out, item));
    out.Append(',');
  }
  Close(out, ']');
  return {};
}

Result<> AppendMembers(Buffer& out, const auto& members) {
  out.Append('{');
  for (const auto& [name, value] : members) {
    AppendKey(out, name);
    // `named_` holds pointers, a map's members the values themselves.
    if constexpr (std::is_pointer_v<decltype(value)>) {
      RETURN_IF_ERROR(AppendJson(out, *value));
    } else {
      RETURN_IF_ERROR(AppendJson(out, value));
    }
    out.Append(',');
  }
  Close(out, '}');
  return {};
}

void AppendCode(Buffer& out, auto code) { base::AppendJsonNumber(out, static_cast<int64_t>(code)); }

// The order of nested keys: each level on its own, so that a dot comes before any character.
bool NestedLess(std::string_view a, std::string_view b) {
  // In plain byte order "a-b" would fall between "a" and "a.b", since '-' is below '.'. Here the
  // order is "a", "a.b", "a-b". Equal names give false, as sorting requires.
  const auto [inA, inB] = std::ranges::mismatch(a, b);
  if (inB == b.end()) return false;
  if (inA == a.end() || *inA == '.') return true;
  return *inB != '.' && static_cast<uint8_t>(*inA) < static_cast<uint8_t>(*inB);
}

Failure NestingConflict(std::string_view name, std::string_view problem) {
  return Fail(Error(fmt::format("key={} {}", name, problem),
                    std::make_error_code(JsonEncoder::kNestingConflict)));
}

template <typename Write>
Result<> AllOrNothing(Buffer& out, Write write) {
  // The buffer may already hold earlier records, so a failure cuts back to this size and not to
  // zero.
  const size_t before = out.Size();
  Result<> written = write();
  if (!written) out.Truncate(before);
  return written;
}

}  // namespace

Result<> AppendJson(Buffer& out, const Value& value) {
  // A kind without a case would write nothing and still succeed, leaving a key with no value, so a
  // new kind needs its line here.
  switch (value.GetKind()) {
    case Kind::Null: out.Append("null"); break;
    case Kind::Bool: out.Append(*value.AsBool() ? "true" : "false"); break;
    case Kind::Uint: base::AppendJsonNumber(out, *value.AsUint()); break;
    case Kind::Int: base::AppendJsonNumber(out, *value.AsInt()); break;
    case Kind::Float32: return base::AppendJsonNumber(out, *value.AsFloat32());
    case Kind::Float64: return base::AppendJsonNumber(out, *value.AsFloat64());
    case Kind::Text: base::AppendJsonString(out, *value.AsText()); break;
    case Kind::Bytes: base::AppendJsonString(out, base::EncodeBase64(*value.AsBytes())); break;
    case Kind::Address: AppendAddress(out, *value.AsAddress()); break;
    case Kind::Time: base::AppendJsonString(out, base::FormatRfc3339(*value.AsTime())); break;
    case Kind::TextList:
    case Kind::UintList:
    case Kind::IntList:
    case Kind::List: return AppendList(out, value.Items());
    case Kind::Map: return AppendMembers(out, value.Members());
    case Kind::FlowDirection: AppendCode(out, *value.AsFlowDirection()); break;
    case Kind::FlowState: AppendCode(out, *value.AsFlowState()); break;
    case Kind::FlowEncryption: AppendCode(out, *value.AsFlowEncryption()); break;
  }
  return {};
}

Result<> JsonEncoder::AppendFlat(Buffer& out, const RecordFields& fields) {
  return AllOrNothing(out, [&] {
    return fields.Owned().empty() ? WriteByPlace(out, fields.Interned()) : WriteByText(out, fields);
  });
}

Result<> JsonEncoder::AppendNested(Buffer& out, const RecordFields& fields) {
  Collect(fields);
  std::ranges::sort(named_, NestedLess, &NamedValue::Name);
  return AllOrNothing(out, [&] { return WriteLevel(out, named_, 0, 0); });
}

// Sorts without comparing: every field sets the bit of its place, and the bits are read in order.
void JsonEncoder::SortByPlace(std::span<const Field> fields) {
  if (std::ranges::any_of(fields,
                          [&](auto& field) { return field.Name.Id() >= positions_.size(); })) {
    // An Id past the end belongs to a name that the held order does not cover. The vectors are
    // resized together: 130 places need 130 / 64 + 1 = 3 words.
    order_ = FieldName::CurrentSortOrder();
    positions_.resize(order_->size());
    occupied_.resize(order_->size() / 64 + 1);
  }
  shape_.clear();
  for (uint32_t i = 0; i < fields.size(); ++i) {
    const uint32_t place = (*order_)[shape_.emplace_back(fields[i].Name).Id()];
    // Place 70 sets bit 6 of word 1 and is read back as 1 * 64 + 6. Fields with the same Id share
    // a place, so the later one wins and the key is written once.
    occupied_[place / 64] |= uint64_t{1} << place % 64;
    positions_[place] = i;
  }
  sorted_.clear();
  for (size_t word = 0; word < occupied_.size(); ++word) {
    // The exchange leaves each word zero, which the next call counts on. Each step clears the
    // lowest set bit, so bits 1 and 3 come out in that order.
    for (uint64_t bits = std::exchange(occupied_[word], 0); bits != 0; bits &= bits - 1) {
      sorted_.push_back(positions_[word * 64 + std::countr_zero(bits)]);
    }
  }
}

// `sorted_` holds positions and no values, so it fits the next record too if that has the same
// names in the same sequence.
Result<> JsonEncoder::WriteByPlace(Buffer& out, std::span<const Field> fields) {
  // Records come in runs of one shape: the rows of a table, the flows of a template.
  if (!std::ranges::equal(fields, shape_, {}, &Field::Name)) SortByPlace(fields);

  out.Append('{');
  for (const uint32_t position : sorted_) {
    const auto& [name, value] = fields[position];
    char* end = nullptr;
    if (const auto number = value.AsUint()) {  // most fields are of these two kinds
      end = base::WriteJsonNumber(WriteKey(out, name, base::kJsonNumberRoom), *number);
    } else if (const auto text = value.AsText()) {
      end = base::WriteJsonString(WriteKey(out, name, base::JsonStringRoom(*text)), *text);
    } else {
      // The key has to be committed first, because AppendJson appends at the end of what is
      // committed.
      out.Commit(WriteKey(out, name, 0));
      RETURN_IF_ERROR(AppendJson(out, value));
      end = out.Reserve(1);
    }
    *end = ',';
    out.Commit(end + 1);
  }
  Close(out, '}');
  return {};
}

Result<> JsonEncoder::WriteByText(Buffer& out, const RecordFields& fields) {
  Collect(fields);
  std::ranges::sort(named_, {}, &NamedValue::Name);
  return AppendMembers(out, named_);
}

void JsonEncoder::Collect(const RecordFields& fields) {
  named_.clear();
  fields.ForEach([&](std::string_view name, const Value& value) {
    named_.push_back({name, &value});
  });
}

// `fields` are in nested order and share their first `offset` characters.
Result<> JsonEncoder::WriteLevel(Buffer& out, std::span<const NamedValue> fields, size_t offset,
                                 int depth) {
  out.Append('{');
  while (!fields.empty()) {
    const std::string_view name = fields.front().Name;
    // With "a.b.c" and offset 2 the path is "a.b" and the key "b". Without a further dot the path
    // is the whole name.
    const std::string_view path = name.substr(0, name.find('.', offset));
    const auto isBelow = [path](const NamedValue& field) {
      return field.Name.starts_with(path) && field.Name.substr(path.size()).starts_with('.');
    };
    const size_t count =
        std::find_if_not(fields.begin() + 1, fields.end(), isBelow) - fields.begin();

    AppendKey(out, path.substr(offset));
    if (path.size() == name.size()) {
      // A name sorts directly before the names below it, so "a" next to "a.b" shows up here as a
      // count of 2.
      if (count > 1) return NestingConflict(path, "is not an object");
      RETURN_IF_ERROR(AppendJson(out, *fields.front().Value));
    } else {
      // The outermost object has depth 0, so one at depth 128 is still written and the next is
      // refused.
      if (depth == kMaxDepth) return NestingConflict(path, "is nested too deeply");
      RETURN_IF_ERROR(WriteLevel(out, fields.first(count), path.size() + 1, depth + 1));
    }
    out.Append(',');
    fields = fields.subspan(count);
  }
  Close(out, '}');
  return {};
}

}  // namespace marrowgate::jzdata
