#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "http/httpclient/auth.h"
#include "http/httpclient/tls_config.h"
#include "logger/logger.h"
#include "outputs/search/conf.h"

namespace marrowgate::search {

/// Where the nodes are, and how to be let in.
struct Cluster {
  /// A JSON request to one node, with the credentials applied. It borrows the body.
  Result<httpclient::Request> NewRequest(std::string_view method, std::string_view address,
                                         std::string_view path, std::string_view body = {}) const;

  std::vector<std::string> Addresses;  ///< never empty
  httpclient::TransportParams Transport;
  httpclient::AuthParams Auth;
};

/// A cloud ID replaces the addresses and turns TLS on. Fails only for one that cannot be decoded.
Result<Cluster> ResolveCluster(const Conf& conf, const logger::Logger& log);

}  // namespace marrowgate::search
