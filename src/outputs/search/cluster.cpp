/*
 * Works out from the configuration where the cluster is and how to talk to it, and builds requests
 * that carry its headers and credentials. `ResolveCluster` takes the addresses either from a
 * comma-separated list or from a cloud ID, which wins if both are set.
 */
#include "outputs/search/cluster.h"

#include "base/bytes.h"
#include "base/text.h"

namespace marrowgate::search {
namespace {

// "<deployment>:" and, in Base64, "<host>$<Elasticsearch id>$<Kibana id>".
Result<std::string> ParseAddressFromCloudID(std::string_view cloudID) {
  // Exactly one colon is accepted, so a deployment name cannot contain one.
  const std::vector<std::string_view> halves = base::Split(cloudID, ':');
  if (halves.size() != 2) {
    return Fail(
        "invalid cloudID - error splitting cloudID on ':' - results in more than two parts - {}",
        cloudID);
  }
  const std::optional<base::Bytes> decoded = base::DecodeBase64(halves[1]);
  if (!decoded) return Fail("error while decoding string - illegal base64 data");
  // The parts are views into `decoded`, which has to stay alive until the address is formatted.
  // "host$es$kb" gives "es.host"; a third part may be absent and is ignored.
  const std::vector<std::string_view> values = base::Split(base::AsText(*decoded), '$');
  if (values.size() < 2) return Fail("invalid encoded values: {}", values[0]);
  return fmt::format("{}.{}", values[1], values[0]);
}

}  // namespace

Result<httpclient::Request> Cluster::NewRequest(std::string_view method, std::string_view address,
                                                std::string_view path,
                                                std::string_view body) const {
  const std::string url = httpclient::MakeURL(Transport.TLSEnable, address, path);
  ASSIGN_OR_RETURN(httpclient::Request request, httpclient::NewRequest(method, url, body));
  request.SetHeader("Content-Type", "application/json");
  // Comes last, when the URL, the body and the content type are in place, because an AWS signature
  // is computed from the request.
  ApplyRequestAuth(request, Auth);
  return request;
}

Result<Cluster> ResolveCluster(const Conf& conf, const logger::Logger& log) {
  Cluster cluster{
      .Transport = {conf.TLSEnable, conf.TLSSkipVerification, conf.TLSCACertFilepath,
                    conf.ClientCACertFilepath, conf.ClientCertFilepath, conf.ClientKeyFilepath},
      .Auth = {conf.APIKey, conf.Password, conf.Username, conf.AWSAccessKey, conf.AWSSecretKey,
               conf.AWSRegion},
  };
  if (conf.CloudID.empty()) {
    for (const std::string_view address : base::Split(conf.Addresses, ',')) {
      // Trimmed, so "a, b" gives "a" and "b".
      cluster.Addresses.emplace_back(base::Trim(address));
    }
    return cluster;
  }
  ASSIGN_OR_RETURN(const std::string address, ParseAddressFromCloudID(conf.CloudID));
  log.Info("cloud ID is set, TLS is enabled");
  log.Info("cloud ID is set, using address", {{"address", address}});
  // Overrides the configured switch; the certificate settings are kept.
  cluster.Transport.TLSEnable = true;
  cluster.Addresses = {address};
  return cluster;
}

}  // namespace marrowgate::search
