#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "http/httpclient/client.h"

namespace marrowgate::grisolet {

/// The numbers are those of grisolet/document.proto.
enum class Resource : uint8_t { ThreatCollection = 4, IpDbCompressed = 10 };

/// "RESOURCE_THREAT_COLLECTION"
std::string ResourceName(Resource resource);

/// Fetches data sets from the intelligence service. It never retries.
class DocumentServiceClient {
 public:
  DocumentServiceClient(std::string_view baseAddress, std::string apiKey, base::Duration timeout);

  /// The bytes as the service stores them.
  Result<std::string> Download(Resource resource, const std::stop_token& stop) const;

 private:
  Result<std::string> GetPreSignedUrl(Resource resource, const std::stop_token& stop) const;
  Result<std::string> Get(std::string_view url, const std::stop_token& stop) const;

  std::string procedure_;
  std::string apiKey_;
  httpclient::Client client_;
};

}  // namespace marrowgate::grisolet
