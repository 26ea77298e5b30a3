// Links: translate
// What naming a code costs, in plain field writes.
#include "translate/translate.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "measure.h"

using namespace marrowgate;

int main() {
  constexpr size_t kElements = 48;
  constexpr size_t kCalls = 20'000;
  constexpr uint32_t kIanaL4Proto = 213;  // writes both the identifier and the name
  constexpr uint64_t kProtocols[] = {6, 17, 1, 47, 50, 58, 89, 132};

  jzdata::DecodedRecord decoded;
  for (size_t i = 0; i < kElements; ++i) {
    decoded.IEs.push_back({.Name = jzdata::FieldName::Intern(fmt::format("element{}", i)),
                           .Value = kProtocols[i % std::size(kProtocols)],
                           .Translate = kIanaL4Proto});
  }
  const auto nanosPerElement = [&](auto fill) {
    const auto fillEmptyRecord = [&] {
      decoded.Record.Reset();
      fill();
      bench::Keep(decoded.Record);
    };
    return bench::NanosPerCall(kCalls, fillEmptyRecord) / kElements;
  };

  // The plain writes fill the very fields that the translator fills, named beforehand, so that
  // both build records of one size.
  std::vector<std::pair<jzdata::FieldName, jzdata::FieldName>> fields;
  for (const jzdata::RawIE& ie : decoded.IEs) {
    fields.emplace_back(ie.Name.Child("id"), ie.Name.Child("name"));
  }
  const auto writeFields = [&] {
    for (size_t i = 0; i < kElements; ++i) {
      decoded.Record.Assign(fields[i].first, decoded.IEs[i].Value, false);
      decoded.Record.Assign(fields[i].second, jzdata::Value::Static("TCP"), false);
    }
  };

  // Taking turns, so that a busy moment of the machine weighs on both alike.
  double named = std::numeric_limits<double>::max();
  double plain = named;
  for (int turn = 0; turn < 5; ++turn) {
    named = std::min(named, nanosPerElement([&] { translate::TranslateRecord(decoded, {}); }));
    plain = std::min(plain, nanosPerElement(writeFields) / 2);
  }
  bench::Report("plain field write", plain);
  bench::Report("enumeration translator, identifier and name", named);
  bench::ReportAtMost("enumeration translator / plain field write", named / plain, 4);
}
