/*
 * Turns packed transport numbers into named sub-fields. The exported functions supply the lookup
 * tables, while two shared helpers split the number and write a readable fallback when a lookup
 * finds no name.
 */
#include "translate/transport.h"

#include <fmt/core.h>

#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

void AssignPort(Element& e, uint64_t port, EnumLookup service, std::string_view protocol) {
  // Port 0 writes no field at all, not even an id.
  if (port == 0) return;
  const auto name = service(port);
  e.Set("name", name ? Value::Static(*name) : fmt::format("{}/{}", protocol, port));
  e.Set("id", port);
}

void AssignTypeCode(Element& e, uint64_t word, EnumLookup typeName, auto codeName) {
  // The high bits are the type and the low byte is the code: 0x0301 gives type 3, code 1.
  const uint64_t type = word >> 8;
  const uint64_t code = word & 0xFF;
  e.SetEnum(typeName, "type.id", "type.name", type);
  e.SetKey("code.id", code);
  const auto name = codeName(type, code);
  e.Set("code.name",
        name ? Value::Static(*name) : fmt::format("unknown (type: {}, code: {})", type, code));
}

}  // namespace

void tcpL4Port(Element& e, uint64_t port) {
  AssignPort(e, port, netenum::IanaTCPServiceName, "TCP");
}

void udpL4Port(Element& e, uint64_t port) {
  AssignPort(e, port, netenum::IanaUDPServiceName, "UDP");
}

void icmp4TypeCode(Element& e, uint64_t word) {
  AssignTypeCode(e, word, netenum::IanaIcmp4TypeName, netenum::IanaIcmp4CodeName);
}

void icmp6TypeCode(Element& e, uint64_t word) {
  AssignTypeCode(e, word, netenum::IanaIcmp6TypeName, netenum::IanaIcmp6CodeName);
}

// The timer is a forward field whatever the element's direction.
void infinibandSyndromeRnrNakTimer(Element& e, uint64_t code) {
  // A code that the lookup does not know leaves the record unchanged.
  if (const auto millis = netenum::InfinibandSyndromeRNRNAKTimerValue(code)) {
    e.Record.Fields.Set(e.IE.Name, *millis);
  }
}

}  // namespace marrowgate::translate
