/*
 * Writes a fixed set of linked definitions, to which a test adds its devices. The default device
 * belongs to group "switch", which leads through object group "base" to the two objects. Device
 * formats entries for SetDevices and touches no file itself.
 */
#include "testkit/snmp_lab.h"

#include <fmt/core.h>

namespace marrowgate::testkit {

SnmpLab::SnmpLab() : SnmpFiles(kEmpty) {
  Write("defaults/device.yml",
        "default: {version: 2c, communities: [public], poll_interval: 1, device_groups: [switch]}");
  // The ifEntry object below names this type, and so gets its interval.
  Write("defaults/object_types.yml", "netif: {poll_interval: 1}");
  Write("device_groups/lab.yml", "switch: {object_groups: [base]}");
  Write("object_groups/lab.yml", R"(base: {objects: ["SNMPv2-MIB::system", "IF-MIB::ifEntry"]})");
  Write("objects/lab.yml", R"(
"SNMPv2-MIB::system":
  mib: SNMPv2-MIB
  object: system
  discovery_attribute: sysUpTime
  attributes:
    sysUpTime: {oid: .1.3.6.1.2.1.1.3, name: system.uptime, syntax: TimeTicks, rediscover: OnReset}
    sysName: {oid: .1.3.6.1.2.1.1.5, name: system.name, syntax: DisplayString, tag: true}
"IF-MIB::ifEntry":
  mib: IF-MIB
  object: ifEntry
  type: netif
  index: [{type: Integer, oid: .1.3.6.1.2.1.2.2.1.1, name: netif, syntax: InterfaceIndex}]
  discovery_attribute: ifDescr
  attributes:
    ifDescr: {oid: .1.3.6.1.2.1.2.2.1.2, name: netif.descr, syntax: DisplayString, tag: true}
    ifSpeed: {oid: .1.3.6.1.2.1.2.2.1.5, name: netif.bandwidth.bw, syntax: BandwidthBits}
    ifInOctets: {oid: .1.3.6.1.2.1.2.2.1.10, name: netif.bytes.in, syntax: Counter32}
    ifOutOctets: {oid: .1.3.6.1.2.1.2.2.1.16, name: netif.bytes.out, syntax: Counter32}
)");
}

std::string SnmpLab::Device(uint16_t port, std::string_view more, std::string_view ip) {
  // The key is made from the address alone, so entries in one file need different addresses. With
  // `more` empty, the comma left before the brace is still valid YAML.
  return fmt::format("'at {0}': {{ip: '{0}', port: {1}, {2}}}\n", ip, port, more);
}

}  // namespace marrowgate::testkit
