/*
 * Splits the numbers of an instance index into typed values, front to back. Next asks Cut for the
 * numbers of one component, Cut sizes the piece by type, and Take moves rest_ past it. Components
 * must therefore be read in the order of the index definition.
 */
#include "processors/snmpprocessor/index_reader.h"

#include <utility>

#include <fmt/format.h>

namespace marrowgate::snmpprocessor {

IndexType ParseIndexType(std::string_view name) {
  using enum IndexType;
  constexpr std::pair<std::string_view, IndexType> kTypes[] = {
      {"Integer", Integer},
      {"Integer32", Integer},
      {"Unsigned32", Unsigned32},
      {"IpAddress", IpAddress},
      {"MacAddress", MacAddress},
      {"OctetString", OctetString},
      {"ImplicitOctetString", ImplicitOctetString},
      {"Opaque", ImplicitOctetString},
      {"ObjectIdentifier", ObjectIdentifier},
      {"ImplicitObjectIdentifier", ImplicitObjectIdentifier},
  };
  for (const auto& [text, type] : kTypes) {
    if (text == name) return type;
  }
  return Unknown;
}

std::optional<IndexReader::Arcs> IndexReader::Take(int64_t count) {
  // The count may be a length sent by the device, so negative and oversized ones are refused here,
  // with rest_ untouched.
  if (count < 0 || count > std::ssize(rest_)) return std::nullopt;
  return std::exchange(rest_, rest_.subspan(count)).first(count);
}

std::optional<IndexReader::Arcs> IndexReader::Cut(IndexType type) {
  // Also guards the unchecked result of Take(1) below.
  if (rest_.empty()) return std::nullopt;
  switch (type) {
    using enum IndexType;
    case Integer:
    case Unsigned32: return Take(1);
    case IpAddress: return Take(4);
    case MacAddress: return Take(6);
    case OctetString:
    // The first number is the length: 3.97.98.99.7 yields 97.98.99 and leaves 7. With a length of
    // 5 there, the result is null and only the length is gone.
    case ObjectIdentifier: return Take(Take(1)->front());
    case ImplicitOctetString: return rest_;  // a later definition may read the same numbers
    case ImplicitObjectIdentifier: return Take(std::ssize(rest_));
    case Unknown: break;
  }
  return std::nullopt;
}

jzdata::Value IndexReader::Next(IndexType type) {
  const std::optional<Arcs> arcs = Cut(type);
  if (!arcs) return {};
  const auto lowBytes = [&] { return base::Bytes(arcs->begin(), arcs->end()); };
  switch (type) {
    using enum IndexType;
    case Integer: return arcs->front();
    case Unsigned32: return static_cast<uint64_t>(arcs->front());
    // Dereferenced unchecked, which rests on Cut having returned exactly four numbers.
    case IpAddress: return *base::IPAddress::FromBytes(lowBytes());
    case MacAddress: return jzdata::Value::IntList({arcs->begin(), arcs->end()});
    case OctetString:
    case ImplicitOctetString: return jzdata::Value::FromBytes(lowBytes());
    case ObjectIdentifier:
    case ImplicitObjectIdentifier: return fmt::format("{}", fmt::join(*arcs, "."));
    case Unknown: break;
  }
  return {};
}

}  // namespace marrowgate::snmpprocessor
