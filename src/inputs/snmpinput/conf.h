#pragma once

#include <cstdint>
#include <string>

#include "conf/setting.h"
#include "inputs/snmpinput/definitionstore/sources.h"

namespace marrowgate::snmpinput {

/// The section "input.snmp".
struct Conf {
  conf::Settings Rows();

  bool Enable = false;
  /// Limits nothing: a warning is logged when the devices' concurrent polls add up to more.
  /// Below 1 it is four times the number of processors.
  int64_t PollerWorkerPoolSize = 0;
  definitionstore::Sources Definitions;
  bool PersistEnable = false;
  std::string PersistDirectoryPath;
  int64_t PollerOpStreamMaxSize = 0;
  int64_t DeviceOpStreamsSize = 0;
  std::string PollerErrorHandling;
};

}  // namespace marrowgate::snmpinput
