#pragma once

#include <algorithm>
#include <string>

#include "jzdata/json_encoder.h"
#include "testkit/results.h"

namespace marrowgate::testkit {

/// The fields as flat JSON with sorted keys, but in single quotes: {'a':1,'b':['x']}
inline std::string FieldsText(const jzdata::RecordFields& fields) {
  base::Buffer out;
  Must(jzdata::JsonEncoder().AppendFlat(out, fields));
  std::string text(out.View());
  std::ranges::replace(text, '"', '\'');
  return text;
}

}  // namespace marrowgate::testkit
