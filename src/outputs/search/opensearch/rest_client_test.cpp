/*
 * Checks the error text that a client with the OpenSearch profile gives for useless answers. Each
 * case starts its own stub server, sends one index creation to it and matches the message against
 * a pattern.
 */
#include "outputs/search/rest_client.h"

#include <gmock/gmock.h>

#include "outputs/search/opensearch/opensearch.h"
#include "testkit/http_stub.h"
#include "testkit/results.h"

namespace marrowgate::opensearch {
namespace {

using testing::MatchesRegex;
using testkit::ErrorOf;
using testkit::HttpFault;
using testkit::HttpReply;
using testkit::HttpStub;

TEST(RestClient, SaysWhyAnAnswerIsUseless) {
  // MatchesRegex wants the whole message to match, so a pattern without a leading ".*" also fixes
  // how the message begins.
  const std::pair<HttpReply, std::string> cases[] = {
      {{502, "<html>"}, "error creating index: error decoding the answer with status code 502: .+"},
      {{200, "[]"}, ".*not a JSON object"},
      {{.Fault = HttpFault::Close}, ".*EOF.*; please check your TLS configurations.*"},
      {{.Fault = HttpFault::Reset},
       "error creating index: error while performing http request: .*"},
  };
  for (const auto& c : cases) {
    HttpStub server([&](const auto&) { return c.first; });
    const search::RestClient client(Profile(), {{server.Address()}}, {});
    EXPECT_THAT(ErrorOf(client.Index.Put("i", "{}")), MatchesRegex(c.second));
  }
}

}  // namespace
}  // namespace marrowgate::opensearch
