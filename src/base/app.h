#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace marrowgate::base {

/// The programs of the suite.
enum class AppName : uint8_t { Talvenor, Miravest, Kestrale, KestralePelmora, KestraleDovrin };

/// The pipeline that made a record. The collector's own metrics have none.
enum class AppType : uint8_t { None, Snmp, Trap, Flow, Trace };

constexpr std::string_view String(AppName app) {
  constexpr std::array<std::string_view, 5> kNames = {"talvenor", "miravest", "kestrale",
                                                      "kestrale_pelmora", "kestrale_dovrin"};
  return kNames[static_cast<size_t>(app)];
}

constexpr std::string_view String(AppType type) {
  constexpr std::array<std::string_view, 5> kNames = {"", "snmp", "trap", "flow", "trace"};
  return kNames[static_cast<size_t>(type)];
}

}  // namespace marrowgate::base
