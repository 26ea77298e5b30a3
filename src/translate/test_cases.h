#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/text.h"
#include "jzdata/json_encoder.h"
#include "testkit/results.h"
#include "translate/translate.h"

// For the tests of this folder: a case is a code, a raw value, and the fields that they make.
namespace marrowgate::translate {

using jzdata::Value;

inline constexpr jzdata::TranslateOptions kAllIDs{.KeepIDs = jzdata::TranslateKeepID::All};
inline constexpr jzdata::TranslateOptions kNoIDs{.KeepIDs = jzdata::TranslateKeepID::None};

struct Case {
  uint32_t Code;
  Value Raw;
  std::string_view Fields;  ///< as `Describe` gives them, for an element named "x"
  jzdata::TranslateOptions Options;
};

/// Bytes from their hexadecimal digits, which spaces may group.
inline Value Hex(std::string_view digits) {
  return Value::FromBytes(base::DecodeHex(base::Join(base::Split(digits, ' '), "")).value());
}

inline Value Ip(std::string_view text) { return base::IPAddress::Parse(text).value(); }

/// A value's JSON, after its kind wherever JSON would confuse that with a text or an unsigned.
inline std::string Describe(const Value& value) {
  base::Buffer json;
  testkit::Must(jzdata::AppendJson(json, value));
  switch (value.GetKind()) {
    case Value::Kind::Int: return fmt::format("int:{}", json.View());
    case Value::Kind::Float32: return fmt::format("f32:{}", json.View());
    case Value::Kind::Float64: return fmt::format("f64:{}", json.View());
    case Value::Kind::Bytes: return "hex:" + base::EncodeHex(*value.AsBytes());
    case Value::Kind::Address:
      return fmt::format("ip{}:{}", value.AsAddress()->Is4() ? 4 : 6, value.AsAddress()->String());
    default: return std::string(json.View());
  }
}

/// `x.id=int:6 x.name="TCP"`, sorted.
inline std::string Describe(const jzdata::RecordFields& fields) {
  std::set<std::string> sorted;
  fields.ForEach([&](std::string_view name, const Value& value) {
    sorted.insert(fmt::format("{}={}", name, Describe(value)));
  });
  return base::Join(sorted, " ");
}

inline void ExpectCases(std::initializer_list<Case> cases) {
  for (const auto& [code, raw, fields, options] : cases) {
    jzdata::RawIE ie{.Name = "x"_field, .Value = raw, .Translate = code};
    jzdata::Record record;
    TranslateElement(ie, record, options);
    EXPECT_EQ(Describe(record.Fields), fields) << "code " << code << ", row " << fields;
  }
}

}  // namespace marrowgate::translate
