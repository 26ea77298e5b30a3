/*
 * Checks how addresses and cloud ids resolve to a cluster, and how health answers are judged.
 * Neither test starts a server, since both work on plain values.
 */
#include "outputs/search/rest_client.h"

#include <gmock/gmock.h>

#include "base/bytes.h"
#include "outputs/search/health_check.h"
#include "testkit/results.h"

namespace marrowgate::search {
namespace {

using testing::HasSubstr;
using testkit::ErrorOf;

TEST(Cluster, ACloudIDReplacesTheAddressesAndTurnsTlsOn) {
  // Folds both outcomes into one string, the URL of the first address or the error. The address
  // list is set in every case, so a cloud host in the result proves that the id took precedence.
  const auto resolve = [](std::string id) -> std::string {
    Conf conf;
    conf.Addresses = " a:9200 , b:9200";
    conf.CloudID = std::move(id);
    const Result<Cluster> cluster = ResolveCluster(conf, {});
    return cluster ? httpclient::MakeURL(cluster->Transport.TLSEnable, cluster->Addresses.front())
                   : cluster.error().Message();
  };
  const auto id = [](std::string_view values) {
    return "name:" + base::EncodeBase64(base::AsBytes(values));
  };
  EXPECT_EQ(resolve(""), "http://a:9200");
  // The second part goes in front of the host as a subdomain, the port stays at the end, and the
  // third part does not show.
  EXPECT_EQ(resolve(id("cloud.example:443$es$kibana")), "https://es.cloud.example:443");
  EXPECT_EQ(resolve(id("host")), "invalid encoded values: host");
  EXPECT_THAT(resolve("name:!"), HasSubstr("error while decoding string - "));
  // One part and three parts are refused with the same message, which quotes the id.
  EXPECT_THAT(resolve("name"), HasSubstr("results in more than two parts - name"));
  EXPECT_THAT(resolve("a:b:c"), HasSubstr("results in more than two parts - a:b:c"));
}

TEST(HealthCheck, OnlyStatus200IsHealthy) {
  // Taken out by value, because the manager is a temporary that is gone after this line.
  const auto resolve = NewHealthcheckManager({}).ResolveHealthCheck;
  EXPECT_EQ(ErrorOf(resolve(httpclient::Response{200, "anything"})), "no error");
  // Even another success code is refused. The body is added to the message only if there is one,
  // as the next case shows.
  EXPECT_EQ(ErrorOf(resolve(httpclient::Response{204})), "unexpected healthcheck status code 204");
  EXPECT_EQ(ErrorOf(resolve(httpclient::Response{401, "who?"})),
            "unexpected healthcheck status code 401: who?");
  EXPECT_EQ(ErrorOf(resolve(Fail("refused"))), "error while performing request: refused");
}

}  // namespace
}  // namespace marrowgate::search
