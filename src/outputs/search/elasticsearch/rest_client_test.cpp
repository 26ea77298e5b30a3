/*
 * Checks the method, path and headers that RestClient sends, using a local stub that records
 * requests and answers 404. The calls are made first, and the recorded requests are compared
 * afterwards in the same order.
 */
#include "outputs/search/rest_client.h"

#include <gmock/gmock.h>

#include "outputs/search/elasticsearch/elasticsearch.h"
#include "testkit/http_stub.h"
#include "testkit/results.h"

namespace marrowgate::elasticsearch {
namespace {

using testing::ElementsAre;
using testkit::HttpReply;
using testkit::HttpStub;
using testkit::Must;

TEST(RestClient, BuildsPathsAndPrefersTheApiKey) {
  // An answer to HEAD carries no body, while the others get the JSON text null. The client has to
  // hand back the 404 as an answer and not as an error.
  HttpStub server([](const auto& request) {
    return HttpReply{404, request.Method == "HEAD" ? "" : "null"};
  });
  // The address ends in a slash, which must not be doubled in the paths below. A user and password
  // are given along with the key, to show that the key wins.
  const search::RestClient client(Profile(),
                                  {{server.Address() + "/"}, {}, {"key", "pass", "user"}}, {});
  // The slash and the question mark are escaped, so the name stays one path segment: a/b?c becomes
  // a%2Fb%3Fc.
  EXPECT_EQ(Must(client.Policy.Get("a/b?c")).Status, 404);
  // An empty name also loses the slash before it, whereas GetAll for policies keeps that slash.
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

}  // namespace
}  // namespace marrowgate::elasticsearch
