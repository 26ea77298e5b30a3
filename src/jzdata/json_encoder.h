#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/error.h"
#include "jzdata/record_fields.h"

namespace marrowgate::jzdata {

/// Bytes are written as Base64, addresses and times as text. Only NaN and the infinities fail.
Result<> AppendJson(base::Buffer& out, const Value& value);

/// Writes a record's fields as one compact JSON object with sorted keys, straight into a batch.
/// On failure the buffer is left as it was. Each worker keeps one encoder, for its scratch space.
class JsonEncoder {
 public:
  /// {"a.b":1,"a.c":2}
  Result<> AppendFlat(base::Buffer& out, const RecordFields& fields);

  /// {"a":{"b":1,"c":2}}. Names that would make "a" both a value and an object fail with the cause
  /// `kNestingConflict`.
  Result<> AppendNested(base::Buffer& out, const RecordFields& fields);
  static constexpr std::errc kNestingConflict = std::errc::not_a_directory;

 private:
  struct NamedValue {
    std::string_view Name;
    const jzdata::Value* Value;
  };

  void SortByPlace(std::span<const Field> fields);
  Result<> WriteByPlace(base::Buffer& out, std::span<const Field> fields);
  Result<> WriteByText(base::Buffer& out, const RecordFields& fields);
  void Collect(const RecordFields& fields);
  static Result<> WriteLevel(base::Buffer& out, std::span<const NamedValue> fields, size_t offset,
                             int depth);

  FieldName::SortOrder order_;
  std::vector<uint64_t> occupied_;   // one bit for each place in the sort order
  std::vector<uint32_t> positions_;  // by place, the position among the record's fields
  std::vector<FieldName> shape_;     // the names of the record that was sorted last
  std::vector<uint32_t> sorted_;     // its positions, in the order of writing
  std::vector<NamedValue> named_;
};

}  // namespace marrowgate::jzdata
