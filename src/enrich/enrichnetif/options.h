#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "enrich/custodian.h"
#include "jzdata/options.h"

namespace marrowgate::enrichnetif {

/// A user's file. An empty path reads none; a rate that is not positive reads it once.
struct FileOptions {
  bool Enabled = false;
  std::string Path;
  base::Duration RefreshRate{};
};

struct SnmpOptions {
  bool Enabled = false;
  uint8_t Version = 2;  ///< 1, 3, or else 2c
  uint16_t Port = 161;
  int64_t Retries = 1;
  base::Duration Timeout = base::Seconds(2);
  std::string Communities;  ///< separated by commas
  jzdata::V3Credential V3Credential;
  FileOptions Access;  ///< when enabled, replaces the six above
};

struct Options {
  logger::Logger Logger = logger::Global();
  enrich::CustodianOptions Custodian;
  FileOptions Metadata;
  bool FlowEnabled = false;
  SnmpOptions Snmp;
  std::function<void()> CacheHitFunc;
  std::function<void()> CacheMissFunc;
};

Options OptionsFrom(const jzdata::NetifOptions& settings);

}  // namespace marrowgate::enrichnetif
