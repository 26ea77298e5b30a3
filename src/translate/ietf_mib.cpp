/*
 * Reads values that may arrive as integers, floats, bytes or text and writes them as the SNMP base
 * types and textual conventions ask. Time ticks and DateAndTime both end in AssignTime, with their
 * own unit and the precision from the options. The interface index functions build on one another
 * and differ in what they do with zero.
 */
#include "translate/ietf_mib.h"

#include <algorithm>
#include <chrono>

#include "translate/nvt_ascii.h"
#include "translate/scaling.h"
#include "translate/translate.h"

namespace marrowgate::translate {
namespace {

using namespace std::chrono;

std::optional<__int128> ReadTicks(const Value& value) {
  if (const auto number = value.AsFloat64()) return Truncate(*number);
  // Up to 8 bytes are read as one big-endian number, so 01 00 is 256 ticks. Empty or longer ones
  // fall through to ReadInteger.
  if (const auto bytes = value.AsBytes(); bytes && !bytes->empty() && bytes->size() <= 8) {
    return base::BigBytesToUint64(*bytes);
  }
  return ReadInteger(value);
}

bool IsZeroOrEmpty(const Value& value) {
  const auto bytes = value.AsBytes();
  return value.IsNull() || value.AsUint() == 0U || value.AsInt() == 0 || value.AsFloat64() == 0 ||
         value.AsText() == "" || (bytes && bytes->empty());
}

}  // namespace

// Codes are unique over all families, so the row found here is the one that dispatch runs.
Value::Kind WritesUnchanged(uint32_t code) {
  const auto row = std::ranges::find(kIetfMibRows, code, &Row::Code);
  if (row == std::end(kIetfMibRows)) return Value::Kind::Null;
  // Each instance of Number has its own address, so a variant that skips zero does not match: 272
  // gives Uint, 273 gives Null.
  if (row->Run == &Number<valueToUint64>) return Value::Kind::Uint;
  if (row->Run == &Number<valueToInt64>) return Value::Kind::Int;
  return Value::Kind::Null;
}

void assignTimeTicks(Element& e, Skip skip) {
  const auto count = ReadTicks(e.Raw());
  if (count && !Skips(skip, *count)) AssignTime(e, *count, 10ms, e.Options.DurationPrecision);
}

void ietfIfMibInterfaceIndex(Element& e) {
  // A value that is no integer counts as 0 here and writes nothing.
  if (e.Bits().value_or(0) != 0) ietfIfMibInterfaceIndexOrZero(e);
}

void ietfIfMibInterfaceIndexOrZero(Element& e) {
  // Replaces the raw value, so that Raw() below yields an unsigned number even for a signed one.
  if (const auto bits = e.Bits()) e.IE.Value = *bits;
  e.Set("index", e.Raw());
}

void ietfIfMibInterfaceIndexOrZeroNotZero(Element& e) {
  if (!IsZeroOrEmpty(e.Raw())) ietfIfMibInterfaceIndexOrZero(e);
}

void ietfIfMibIfHighSpeed(Element& e, uint64_t) { assignScaledUint(e, Skip::Nothing, 1e6); }

void ietfSnmpV2SmiOctetString(Element& e, base::ByteView bytes) {
  if (!bytes.empty()) octetsHex(e, bytes);
}

void ietfSnmpV2SmiObjectIdentifier(Element& e) {
  // This asks for the kind, not the number: an unsigned 0 takes the first branch too.
  e.Raw().AsUint() ? none(e) : On<ietfSnmpV2TcPointer>(e);
}

void ietfSnmpV2TcPointer(Element& e, std::string_view oid) {
  if (!oid.empty() && oid != ".0.0") e.Set(e.Raw());
}

void ietfSnmpV2TcDisplayString(Element& e) {
  if (const auto bytes = e.Raw().AsBytes(); bytes && !bytes->empty()) {
    e.Set(NvtAscii(*bytes));
  } else {
    On<stringNotEmpty>(e);
  }
}

// RFC 2579. Octets are signed, and one beyond its range carries into the next larger unit.
void ietfSnmpV2TcDateAndTime(Element& e, base::ByteView bytes) {
  if (bytes.size() < 8) return;
  const auto octet = [&](size_t at) { return static_cast<int8_t>(bytes[at]); };
  if (octet(0) < 0) return;  // long before 1970, where a carry could wrap the 16-bit year
  // Month 13 becomes January of the next year and month 0 December of the year before.
  const year_month month =
      year(base::BigBytesToInt32(bytes.first(2))) / January + months(octet(2) - 1);
  milliseconds time = sys_days(month / 1).time_since_epoch() + days(octet(3) - 1) +
                      hours(octet(4)) + minutes(octet(5)) + seconds(octet(6)) + octet(7) * 100ms;
  if (bytes.size() >= 11) {
    // The offset's octets are read unsigned, unlike those above. 13:30 with +2:00 becomes 11:30;
    // without a sign octet of + or - the time stays as it is.
    const minutes fromUtc = hours(bytes[9]) + minutes(bytes[10]);
    if (bytes[8] == '+') time -= fromUtc;
    if (bytes[8] == '-') time += fromUtc;
  }
  AssignTime(e, time.count(), 1ms, e.Options.TimestampPrecision);
}

}  // namespace marrowgate::translate
