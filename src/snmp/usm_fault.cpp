/*
 * Maps USM faults to report packets and back, using the fault's number as the last arc of its
 * counter.
 */
#include "snmp/usm_fault.h"

#include <array>

namespace marrowgate::snmp {
namespace {

constexpr std::array<std::string_view, 6> kTexts = {
    "unsupported security level", "not in time window", "unknown user name",
    "unknown engine id",          "wrong digest",       "decryption error"};

// WrongDigest is 5, giving .1.3.6.1.6.3.15.1.1.5; NewReport appends the instance arc 0.
OID CounterOf(UsmFault fault) {
  return OID::Literal(".1.3.6.1.6.3.15.1.1").WithArc(static_cast<uint8_t>(fault));
}

}  // namespace

// Faults count from 1, the table from 0; a number outside it makes at() throw.
std::string_view String(UsmFault fault) { return kTexts.at(static_cast<size_t>(fault) - 1); }

Packet NewReport(UsmFault fault, uint32_t count, int32_t requestID) {
  return {.Version = Version::V3,
          .VarBinds = {{count, CounterOf(fault).WithArc(0), Asn1BER::Counter32}},
          .Type = PduType::Report,
          .RequestID = requestID};
}

std::optional<UsmFault> FaultOf(const Packet& report) {
  // Only the first binding is examined, and a report without bindings ends the loop before it is
  // touched.
  for (size_t number = 1; number <= kTexts.size() && !report.VarBinds.empty(); ++number) {
    const auto fault = static_cast<UsmFault>(number);
    if (report.VarBinds[0].OID.StartsWith(CounterOf(fault))) return fault;
  }
  return {};
}

}  // namespace marrowgate::snmp
