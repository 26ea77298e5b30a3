/*
 * Rewrites fields of an SNMP row whose raw value can be read only with the help of another field
 * in that row. Each enricher takes the raw value from its first argument and the deciding field
 * from the target, so the deciding field must be there already. The result replaces the field of
 * the same name, or the field is erased if no sound value exists.
 */
#include "processors/snmpprocessor/cisco_rtt.h"

#include <bit>

#include <fmt/core.h>

#include "processors/snmpprocessor/numbers.h"

namespace marrowgate::snmpprocessor {
namespace {

using jzdata::RawIE;
using jzdata::RecordFields;

constexpr uint64_t kMplsLspPing = 31;
constexpr uint64_t kMicrosecondPrecision = 2;

/// ICMP and UDP echo; TCP connect, HTTP, DNS, jitter, DLSw and DHCP.
bool TargetsIpAddress(uint64_t protocol) {
  return protocol == 2 || protocol == 3 || (protocol >= 24 && protocol <= 29);
}

std::optional<uint64_t> IntegerField(const RecordFields& fields, jzdata::FieldName name) {
  const jzdata::Value* value = fields.Find(name);
  return value ? IntegerOf(*value) : std::nullopt;
}

/// Four bytes of address, then a mask of 4 bytes, or of 16 of which the last 4 count.
std::string NetworkText(base::ByteView bytes) {
  if (bytes.size() != 8 && bytes.size() != 20) return base::EncodeHex(bytes);
  const std::string address = base::IPAddress::FromBytes(bytes.first(4))->String();
  const uint32_t mask = base::BigBytesToUint32(bytes.last(4));
  if (std::countl_one(mask) != std::popcount(mask)) return fmt::format("{}/{:08x}", address, mask);
  return fmt::format("{}/{}", address, std::popcount(mask));
}

void SetMicroseconds(jzdata::FieldName name, uint64_t ticks, RecordFields& target) {
  // Zero is the same in both units, so the plain copy may stay.
  if (ticks == 0) return;
  const auto precision = IntegerField(target, "cisco.rttmon.echo.jitter.precision.id"_field);
  uint64_t micros = 0;
  // A missing precision counts as milliseconds: 5 ticks become 5000, and stay 5 only with
  // precision 2.
  if (__builtin_mul_overflow(ticks, precision == kMicrosecondPrecision ? 1 : 1000, &micros)) {
    target.Erase(name);  // no field is better than a wrapped number, or one in the wrong unit
  } else {
    target.Set(name, micros);
  }
}

}  // namespace

void ciscoRttMonTargetAddress(const RawIE& ie, RecordFields& target) {
  const auto bytes = ie.Value.AsBytes();
  const auto protocol = IntegerField(target, "cisco.rttmon.echo.protocol.id"_field);
  // Without a protocol the bytes cannot be interpreted, so the field keeps its plain copy.
  if (!bytes || bytes->empty() || !protocol) return;

  const auto address = base::IPAddress::FromBytes(*bytes);
  if (*protocol == kMplsLspPing) {
    if (bytes->size() >= 4) target.Set(ie.Name, NetworkText(*bytes));
  } else if (!address || !TargetsIpAddress(*protocol)) {
    target.Set(ie.Name, base::EncodeHex(*bytes));
  } else if (address->Unmapped().Number() == 0) {
    target.Erase(ie.Name);
  } else {
    target.Set(ie.Name, address->String());
  }
}

void ciscoTicksRttMonEchoAdminPrecision(const RawIE& ie, RecordFields& target) {
  if (const auto ticks = NumberOf(ie.Value)) SetMicroseconds(ie.Name, *ticks, target);
}

void ciscoTicksRttMonEchoAdminPrecisionWithHigh(const RawIE& ie, RecordFields& target) {
  const auto low = NumberOf(ie.Value);
  // The upper half is left in place for the call on the lower half, which takes it.
  if (ie.Name.Text().ends_with("_high") || !low) return;
  const auto highName = jzdata::FieldName::Find(fmt::format("{}_high", ie.Name.Text()));
  const auto high = highName ? target.Take(*highName) : std::nullopt;
  // A missing upper half counts as 0. With upper 1 and lower 5 the sum is 4294967301 ticks, before
  // the change of unit.
  SetMicroseconds(ie.Name, *low + (high ? NumberOf(*high).value_or(0) << 32 : 0), target);
}

}  // namespace marrowgate::snmpprocessor
