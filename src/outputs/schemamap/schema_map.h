#pragma once

#include <functional>
#include <span>

#include "jzdata/record_fields.h"

/// How outputs reshape a record's fields. All of it is built once and then only read, by any number
/// of threads.
namespace marrowgate::schemamap {

/// One renaming rule.
struct SchemaMap {
  jzdata::FieldName Source;
  jzdata::FieldName Target;
  std::function<jzdata::Value(const jzdata::Value&)> Transformation;  ///< may be empty
};

/// In order, so that of several sources with one target the last that is present decides.
void ApplySchemaMaps(std::span<const SchemaMap> rules, jzdata::RecordFields& fields);

/// Of a text or a list of texts. Any other value stays as it is.
jzdata::Value Lowercase(const jzdata::Value& value);

}  // namespace marrowgate::schemamap
