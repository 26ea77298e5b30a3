#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conf/setting.h"

namespace marrowgate::api {

/// The settings of the HTTP API and of call home, which come from the environment alone.
struct Conf {
  conf::Settings Rows();

  uint64_t Port = 0;
  std::string IP;
  std::string InstanceName;
  bool BasicAuthEnable = false;
  std::string BasicAuthUsername;
  std::string BasicAuthPassword;
  bool TLSEnable = false;
  std::string TLSCertFile;
  std::string TLSKeyFile;
  bool CallHomeEnable = false;
  std::string CallHomeURL;
  std::string CallHomeAPIKey;
  bool EnrichIPAddrMetadataAPIEnable = false;

  /// The address of one of the API's own routes.
  std::string Url(std::string_view path) const;
};

Result<Conf> NewConf(std::string_view prefix);

}  // namespace marrowgate::api
