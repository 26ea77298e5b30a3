/*
 * Checks which URLs NewRequest refuses and with what message, how header text is split, and which
 * credentials end up in the Authorization header. The guard cases go through NewRequest, so they
 * cover the URL parser and the host check together. Signatures are compared with those that
 * botocore computes in a Python child process for the same URLs, keys and time.
 */
#include "http/httpclient/request.h"

#include <gmock/gmock.h>

#include "http/httpclient/auth.h"
#include "testkit/child_process.h"
#include "testkit/results.h"

namespace marrowgate::httpclient {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::StartsWith;
using testkit::ErrorOf;
using testkit::Must;

TEST(Guard, RefusesForbiddenHostsHoweverTheyAreWritten) {
  for (const std::string host :
       {"169.254.169.254", "[fe80::1]", "[febf::1%25eth0]:80", "[::ffff:169.254.1.1]", "224.0.0.9",
        "[ff12::1]", "METADATA.google.internal:8080", "metadata.google.internal.", "2852039166",
        "0xA9FEA9FE", "0251.0376.1", "%31%36%39.254.1.1"}) {
    EXPECT_EQ(ErrorOf(NewRequest("GET", "http://" + host + "/x")), "url host is not allowed")
        << host;
  }
}

// The first URL with a user also has a bad scheme and a forbidden host, which pins the order of
// the checks. The last two addresses lie just outside the refused multicast ranges.
TEST(Guard, GivesTheFirstReasonThatApplies) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "invalid url"},
      {"ftp://user@169.254.1.1", "user in url not allowed"},
      {"https://u:p@example.org", "user in url not allowed"},
      {"ftp://example.org", "unsupported url scheme \"ftp\""},
      {"//example.org/x", "unsupported url scheme \"\""},
      {"127.0.0.1:80", "parse url: missing protocol scheme"},
      {"http://a\r\nb", "parse url: invalid control character in URL"},
      {"http://a:port", "parse \"a:port\": "},
      {"/bare/path", "no error"},
      {"http://224.0.1.1", "no error"},
      {"http://[ff05::1]", "no error"},
  };
  for (const auto& [url, error] : cases) {
    EXPECT_THAT(ErrorOf(NewRequest("GET", url)), StartsWith(error)) << url;
  }
  EXPECT_EQ(Must(ParseURL("HTTP://10.0.0.1:81/a b%2F?q=1#f")).String(),
            "http://10.0.0.1:81/a%20b%2F?q=1");
}

TEST(FromString, SplitsItemsAtTheirFirstEqualsSign) {
  // The map sorts its keys, so " b" with its kept space comes before "a".
  EXPECT_THAT(FromString("a=0,a=1, b=2,c,d=NA=="),
              ElementsAre(Pair(" b", "2"), Pair("a", "1"), Pair("d", "NA==")));
}

Request::HeaderList HeadersFor(const AuthParams& params, std::string_view url = "http://h") {
  Request request = Must(NewRequest("POST", url));
  // The fixed time is 2024-03-07 12:00:00 UTC, the same instant as the X-Amz-Date in the botocore
  // script.
  ApplyRequestAuth(request, params, base::Time(std::chrono::seconds(1709812800)));
  return request.Headers();
}

TEST(Auth, TakesTheFirstCompleteCredentials) {
  // The empty last field is the region. Without it the access key and secret are incomplete, so
  // the API key wins over the username and password.
  EXPECT_THAT(HeadersFor({"k", "p", "u", "access", "secret", ""}),
              ElementsAre(Pair("Authorization", "ApiKey k")));
  EXPECT_THAT(HeadersFor({.Password = "p", .Username = "u"}),
              ElementsAre(Pair("Authorization", "Basic dTpw")));
  EXPECT_THAT(HeadersFor({.Username = "u"}), IsEmpty());
}

TEST(Auth, SignsAsBotocoreDoes) {
  constexpr const char* kScript = R"(
import sys
from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
for url in sys.argv[1:]:
    request = AWSRequest("POST", url, {"Content-Type": "application/json",
        "X-Amz-Content-SHA256": "UNSIGNED-PAYLOAD", "X-Amz-Date": "20240307T120000Z"})
    request.context["timestamp"] = "20240307T120000Z"
    signer = SigV4Auth(Credentials("AKID", "se/cret"), "aoss", "eu-west-1")
    text = signer.string_to_sign(request, signer.canonical_request(request))
    signer._inject_signature_to_request(request, signer.signature(text, request))
    print(request.headers["Authorization"])
)";
  std::vector<std::string> command = {"/usr/bin/python3", "-c", kScript};
  std::string ours;
  for (const char* url : {"https://search.example:443/_bulk", "http://10.0.0.1:9200",
                          "https://h/_alias/a%20b*?z=1&a-b=2&a=x%2Fy&flag"}) {
    command.push_back(url);
    // Reading the last header relies on signing to add Authorization after the others. The script
    // prints one line for each URL, in the same order.
    ours += HeadersFor({"k", "p", "u", "AKID", "se/cret", "eu-west-1"}, url).back().second + "\n";
  }
  EXPECT_EQ(ours, testkit::RunCommand(command));
}

}  // namespace
}  // namespace marrowgate::httpclient
