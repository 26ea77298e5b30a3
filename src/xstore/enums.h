#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace marrowgate::xstore {

enum class StoreFormat : uint8_t { Invalid, Json, Yaml };
enum class StoreEncryption : uint8_t { None, Age };

/// `Default` files are plain or encrypted as a whole.
enum class StoreType : uint8_t { Default, Sops };

/// Also the extension of the format's files, and its name for the sops tool.
constexpr std::string_view String(StoreFormat format) {
  constexpr std::array<std::string_view, 3> kNames = {"invalid", "json", "yaml"};
  return kNames[static_cast<size_t>(format)];
}

constexpr std::string_view String(StoreEncryption encryption) {
  return encryption == StoreEncryption::Age ? "age" : "none";
}

constexpr std::string_view String(StoreType type) {
  return type == StoreType::Sops ? "sops" : "default";
}

constexpr StoreType StoreTypeFromString(std::string_view text) {
  return text == "sops" || text == "Sops" || text == "SOPS" ? StoreType::Sops : StoreType::Default;
}

}  // namespace marrowgate::xstore
