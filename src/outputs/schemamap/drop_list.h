#pragma once

#include <string_view>
#include <vector>

#include "base/text.h"
#include "jzdata/record_fields.h"

namespace marrowgate::schemamap {

/// The fields that an operator wants left out.
class DropList {
 public:
  /// Names between commas, taken as they are: "a, b" names "a" and " b".
  explicit DropList(std::string_view names) {
    for (const std::string_view name : base::Split(names, ',')) {
      if (!name.empty()) names_.push_back(jzdata::FieldName::Intern(name));
    }
  }

  void Apply(jzdata::RecordFields& fields) const {
    for (const jzdata::FieldName name : names_) fields.Erase(name);
  }

 private:
  std::vector<jzdata::FieldName> names_;
};

}  // namespace marrowgate::schemamap
