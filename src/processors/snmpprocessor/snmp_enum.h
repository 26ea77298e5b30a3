#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/error.h"
#include "jzdata/value.h"
#include "logger/logger.h"

namespace marrowgate::snmpprocessor {

/// Names by bit number. Unlike in SNMP's BITS, bit 0 is the least significant.
using SnmpBitmapEnum = std::map<uint8_t, std::string>;
using SnmpIntegerEnum = std::map<int64_t, std::string>;

/// The names of the bits that are set, from the lowest.
jzdata::Value FetchBitmap(const SnmpBitmapEnum& set, uint64_t value);

/// The value's name, or else the value in decimal.
jzdata::Value FetchInteger(const SnmpIntegerEnum& set, int64_t value);

/// The names that the operator's files give to enumerated values. It is populated before the
/// workers start and only read afterwards, so it needs no lock.
class SnmpEnum {
 public:
  /// Loads the subdirectories "bitmap", "integer" and "oid" in this order. A kind that fails stays
  /// empty, as do those after it.
  Result<> Populate(const std::string& directory, const logger::Logger& log);

  /// By the OID of the column, with its leading dot. A column without a set has an empty one.
  const SnmpBitmapEnum& Bitmap(std::string_view key) const;
  const SnmpIntegerEnum& Integer(std::string_view key) const;

  /// The name of an OID, or else `oid` itself; empty for the null OID .0.0.
  std::string_view FetchOid(std::string_view oid) const;

 private:
  template <typename T>
  using ByKey = std::map<std::string, T, std::less<>>;

  ByKey<SnmpBitmapEnum> bitmaps_;
  ByKey<SnmpIntegerEnum> integers_;
  ByKey<std::string> oids_;
};

}  // namespace marrowgate::snmpprocessor
