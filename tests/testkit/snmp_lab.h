#pragma once

#include <string>
#include <string_view>

#include "testkit/snmp_files.h"

namespace marrowgate::testkit {

/// The definition directories of a small lab, whose devices poll the system group and the interface
/// table every second. It has no device until `SetDevices`.
class SnmpLab : public SnmpFiles {
 public:
  SnmpLab();

  /// An entry of a device file. `more` holds further members, as in "version: 1, max_oids: 3".
  static std::string Device(uint16_t port, std::string_view more = "",
                            std::string_view ip = "127.0.0.1");

  void SetDevices(std::string_view entries) const { Write("devices/lab.yml", entries); }
};

}  // namespace marrowgate::testkit
