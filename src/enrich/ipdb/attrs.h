#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/flyweight.hpp>

#include "base/ip_address.h"
#include "enrich/ipdb/db.h"

// What the intelligence database says of a prefix.
namespace marrowgate::ipdb {

/// A text in eight bytes. Equal ones share their characters, for a million attributes name only
/// thousands of organisations, regions and threats.
class Text {
 public:
  Text() = default;
  Text(const std::string& text) : text_(text) {}
  Text(const char* text) : text_(text) {}

  const std::string& operator*() const { return text_.get(); }
  const std::string* operator->() const { return &text_.get(); }
  bool operator==(const Text&) const = default;

 private:
  boost::flyweight<std::string> text_;
};

struct L4 {
  bool operator==(const L4&) const = default;

  std::optional<uint32_t> Port;
  Text Protocol;
};

struct App {
  bool operator==(const App&) const = default;
  std::string Key(std::string_view text) const;

  Text Name;
  Text Category;
  Text SubCategory;
  std::optional<ipdb::L4> L4;
};

struct Cloud {
  bool operator==(const Cloud&) const = default;
  std::string Key(std::string_view text) const;

  Text Provider;
  Text Region;
  Text Service;
};

/// Since the Unix epoch. A file may hold years that `base::Time` cannot.
struct Timestamp {
  auto operator<=>(const Timestamp&) const = default;

  int64_t Seconds = 0;
  int32_t Nanos = 0;
};

struct ThreatEvent {
  bool operator==(const ThreatEvent&) const = default;
  std::string Key(std::string_view text) const;

  /// Takes the time and the scores of a later detection.
  void Update(const ThreatEvent& other);

  std::optional<Timestamp> DetectTime;
  Text IP;
  Text ThreatTypeName;
  int32_t RiskScore = 0;
  int32_t ConfidenceScore = 0;
  int32_t ThreatFeed = 0;
};

struct Proxy {
  bool operator==(const Proxy&) const = default;
  std::string Key(std::string_view text) const;

  Text Name;
};

struct As {
  bool operator==(const As&) const = default;
  std::string Key(std::string_view unused) const;

  std::optional<base::IPPrefix> Prefix;
  uint32_t ID = 0;
  Text Org;
};

/// The numbers are those of the file.
enum class DataType : uint8_t { App = 1, Cloud, Threat, Proxy, As };

struct Attr {
  bool operator==(const Attr&) const = default;

  DataType GetDataType() const { return static_cast<DataType>(Value.index() + 1); }
  std::string Key(std::string_view text) const;

  /// Only a threat event changes, and only by another.
  void Update(const Attr& other);

  std::variant<App, Cloud, ThreatEvent, Proxy, As> Value;
};

using IntelligenceDB = DB<Attr>;

}  // namespace marrowgate::ipdb
