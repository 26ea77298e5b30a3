#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowgate::jzdata {

enum class RecordType : uint8_t {
  Unknown,
  Telemetry,
  Metric,
  Log,
  Flow,
  FlowOption,
  Trace,
  IfaHop,
  AsPathHop,
};

inline constexpr size_t kRecordTypeCount = 9;

constexpr std::string_view String(RecordType type) {
  constexpr std::array<std::string_view, kRecordTypeCount> kNames = {
      "unknown",     "telemetry", "metric",  "log",        "flow",
      "flow_option", "trace",     "ifa_hop", "as_path_hop"};
  return kNames[static_cast<size_t>(type)];
}

/// What stands for the type in the names of indices and topics.
constexpr std::string_view DataStoreLabel(RecordType type) {
  switch (type) {
    case RecordType::Unknown: return "record";
    case RecordType::FlowOption: return "flow";
    case RecordType::IfaHop:
    case RecordType::AsPathHop: return "path";
    default: return String(type);
  }
}

std::optional<RecordType> ParseRecordType(std::string_view name);

/// The record types that an output takes.
class AllowedRecordTypes {
 public:
  /// The default of most outputs' settings.
  static constexpr std::string_view kDefault =
      "as_path_hop,flow_option,flow,ifa_hop,telemetry,metric,log";

  /// Names between commas, with or without blanks around them. The empty list allows every type.
  explicit AllowedRecordTypes(std::string_view list = "");

  bool IsAllowed(RecordType type) const { return allowed_[static_cast<size_t>(type)]; }

 private:
  std::array<bool, kRecordTypeCount> allowed_;
};

}  // namespace marrowgate::jzdata
