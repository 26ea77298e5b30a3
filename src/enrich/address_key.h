#pragma once

#include <string>
#include <string_view>

#include <boost/container_hash/hash.hpp>

#include "base/ip_address.h"
#include "jzdata/value.h"

namespace marrowgate::enrich {

/// An address as a cache key. Keys are equal when their texts are, so two spellings of one address
/// differ; but the standard spelling is held in binary, and a binary address needs no text.
class AddressKey {
 public:
  AddressKey(const base::IPAddress& address) : key_(address.Is4() ? address : address.Unmapped()) {}

  /// Any text, be it an address or not.
  AddressKey(std::string_view text) {
    const auto address = base::IPAddress::Parse(text);
    char standard[base::IPAddress::kMaxTextSize];
    const bool isStandard =
        address && text == std::string_view(standard, address->Format(standard));
    key_ = isStandard ? jzdata::Value(*address) : jzdata::Value(text);
  }
  AddressKey(const std::string& text) : AddressKey(std::string_view(text)) {}
  AddressKey(const char* text) : AddressKey(std::string_view(text)) {}

  std::string String() const {
    const auto address = key_.AsAddress();
    return address ? address->String() : std::string(*key_.AsText());
  }

  bool operator==(const AddressKey& other) const {
    const auto address = key_.AsAddress();
    return address ? address == other.key_.AsAddress() : key_ == other.key_;
  }

  friend size_t hash_value(const AddressKey& key) {
    const auto address = key.key_.AsAddress();
    return address ? hash_value(*address) : boost::hash_value(*key.key_.AsText());
  }

 private:
  jzdata::Value key_;
};

}  // namespace marrowgate::enrich
