#include "outputs/search/rest_client.h"

#include <gmock/gmock.h>

#include "base/bytes.h"
#include "outputs/search/elasticsearch/elasticsearch.h"
#include "outputs/search/health_check.h"
#include "outputs/search/opensearch/opensearch.h"
#include "testkit/http_stub.h"
#include "testkit/results.h"

namespace marrowgate::search {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testkit::ErrorOf;
using testkit::HttpFault;
using testkit::HttpReply;
using testkit::HttpStub;
using testkit::Must;

TEST(Cluster, ACloudIDReplacesTheAddressesAndTurnsTlsOn) {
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
  EXPECT_EQ(resolve(id("cloud.example:443$es$kibana")), "https://es.cloud.example:443");
  EXPECT_EQ(resolve(id("host")), "invalid encoded values: host");
  EXPECT_THAT(resolve("name:!"), HasSubstr("error while decoding string - "));
  EXPECT_THAT(resolve("name"), HasSubstr("results in more than two parts - name"));
  EXPECT_THAT(resolve("a:b:c"), HasSubstr("results in more than two parts - a:b:c"));
}

TEST(RestClient, BuildsPathsAndPrefersTheApiKey) {
  HttpStub server([](const auto& request) {
    return HttpReply{404, request.Method == "HEAD" ? "" : "null"};
  });
  const RestClient client(elasticsearch::Profile(),
                          {{server.Address() + "/"}, {}, {"key", "pass", "user"}}, {});
  EXPECT_EQ(Must(client.Policy.Get("a/b?c")).Status, 404);
  Must(client.Policy.Get(""));
  Must(client.Policy.GetAll());
  Must(client.ComponentTemplate.GetAll());
  Must(client.IndexTemplate.Delete("t"));
  Must(client.Index.Get("i"));
  Must(client.Alias.CreateAlias("{}"));
  Must(client.Alias.DeleteAlias("i", "a"));
  Must(client.Alias.GetAllAliases());
  EXPECT_FALSE(Must(client.Alias.AliasExists("a")));

  std::vector<std::string> calls;
  for (const testkit::HttpRequest& request : server.Requests()) {
    calls.push_back(request.Method + " " + request.Target);
    EXPECT_EQ(request.Header("Authorization"), "ApiKey key");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Host"), server.Address());
  }
  EXPECT_THAT(calls, ElementsAre("GET /_ilm/policy/a%2Fb%3Fc", "GET /_ilm/policy",
                                 "GET /_ilm/policy/", "GET /_component_template",
                                 "DELETE /_index_template/t", "GET /i", "POST /_aliases",
                                 "DELETE /i/_alias/a", "GET /_aliases", "HEAD /_alias/a"));
}

TEST(RestClient, SaysWhyAnAnswerIsUseless) {
  const std::pair<HttpReply, std::string> cases[] = {
      {{502, "<html>"}, "error creating index: error decoding the answer with status code 502: .+"},
      {{200, "[]"}, ".*not a JSON object"},
      {{.Fault = HttpFault::Close}, ".*EOF.*; please check your TLS configurations.*"},
      {{.Fault = HttpFault::Reset},
       "error creating index: error while performing http request: .*"},
  };
  for (const auto& c : cases) {
    HttpStub server([&](const auto&) { return c.first; });
    const RestClient client(opensearch::Profile(), {{server.Address()}}, {});
    EXPECT_THAT(ErrorOf(client.Index.Put("i", "{}")), MatchesRegex(c.second));
  }
}

TEST(HealthCheck, OnlyStatus200IsHealthy) {
  const auto resolve = NewHealthcheckManager({}).ResolveHealthCheck;
  EXPECT_EQ(ErrorOf(resolve(httpclient::Response{200, "anything"})), "no error");
  EXPECT_EQ(ErrorOf(resolve(httpclient::Response{204})), "unexpected healthcheck status code 204");
  EXPECT_EQ(ErrorOf(resolve(httpclient::Response{401, "who?"})),
            "unexpected healthcheck status code 401: who?");
  EXPECT_EQ(ErrorOf(resolve(Fail("refused"))), "error while performing request: refused");
}

}  // namespace
}  // namespace marrowgate::search
