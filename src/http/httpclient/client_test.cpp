/*
 * Runs the HTTP client against stub servers on this machine and checks both what the client
 * returns and what the stubs saw. The first tests cover plain exchanges, refused requests, the
 * kinds of failure, redirects and the proxy; the last two cover TLS settings. A stub's fault or
 * canned reply sets up each situation, and its list of requests and count of connections show what
 * really went over the wire.
 */
#include "http/httpclient/client.h"

#include <gmock/gmock.h>

#include "testkit/certificates.h"
#include "testkit/http_stub.h"
#include "testkit/results.h"

namespace marrowgate::httpclient {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testkit::ErrorOf;
using testkit::HttpFault;
using testkit::HttpReply;
using testkit::HttpRequest;
using testkit::HttpStub;
using testkit::Must;

// Makes a new client for each call, so no connection is carried over from an earlier one.
Result<Response> Get(const std::string& url, ClientOptions options = {}) {
  return Client(std::move(options)).Do(Must(NewRequest("GET", url)));
}

HttpStub::Handler Always(HttpReply reply) {
  return [reply](const HttpRequest&) { return reply; };
}

TEST(Client, SendsOnlyWhatItIsGivenOverOneConnection) {
  HttpStub stub(Always({.Status = 418, .Body = "tea"}));
  const Client client;
  // 3 MiB, a size at which an HTTP library may first ask for leave with an Expect header. The
  // check below rules that out.
  const std::string large(3 << 20, 'x');
  const std::pair<std::string, std::string_view> cases[] = {
      {"POST", large}, {"HEAD", ""}, {"PUT", "{}"}, {"GET", ""}, {"POST", ""}, {"DELETE", ""}};
  for (const auto& [method, body] : cases) {
    Request request = Must(NewRequest(method, stub.Url("/a?b=c"), body));
    if (method == "PUT") request.SetHeader("Content-Type", "a/b");
    const Response response = Must(client.Do(request));
    EXPECT_EQ(response.Status, 418);
    // An answer to HEAD has no body, although the stub is set up with one for every method.
    EXPECT_EQ(response.Body, method == "HEAD" ? "" : "tea");
    const HttpRequest seen = stub.Requests().back();
    EXPECT_EQ(seen.Method + seen.Target, method + "/a?b=c");
    // Compared as a boolean, since EXPECT_EQ would print megabytes on a mismatch.
    EXPECT_TRUE(seen.Body == body) << method;
    // Only the PUT sets a type, so the others show that the client adds none of its own, not even
    // for a POST with a body.
    EXPECT_EQ(seen.Header("Content-Type"), method == "PUT" ? "a/b" : "(absent)");
    EXPECT_EQ(seen.Header("Expect"), "(absent)");
  }
  // All six requests shared a connection, so neither the large body nor the HEAD left it unusable.
  EXPECT_EQ(stub.Connections(), 1);

  // The client still holds the session from before the restart. Even a POST has to get through on
  // it.
  stub.Start();
  EXPECT_EQ(Must(client.Do(Must(NewRequest("POST", stub.Url(), "again")))).Status, 418);
}

TEST(Client, DoesNotUndoTheGuardOrSplitHeaders) {
  HttpStub stub;
  // Three slashes leave the host empty and put the stub's address into the path, where a lenient
  // parser might still find it.
  EXPECT_THAT(ErrorOf(Get("http:///" + stub.Address())), HasSubstr("no host"));
  EXPECT_THAT(ErrorOf(Get("localhost/x")), HasSubstr("unsupported protocol scheme"));
  Request request = Must(NewRequest("GET", stub.Url()));
  // Sent as it stands, the line break would end this header and begin another one named X.
  request.SetHeader("Authorization", "a\r\nX: b");
  EXPECT_THAT(ErrorOf(Client().Do(request)), HasSubstr("invalid header field value"));
  // The refusals have to come before a connection is opened, not after.
  EXPECT_EQ(stub.Connections(), 0);
}

TEST(Client, TellsFailuresApart) {
  HttpStub closing(Always({.Fault = HttpFault::Close}));
  // The query is missing from the message because it may hold a secret.
  EXPECT_EQ(ErrorOf(Get(closing.Url("/?secret"))), "GET \"" + closing.Url("/") + "\": EOF");
  HttpStub cutting(Always({.Body = "half", .Fault = HttpFault::CutBody}));
  EXPECT_TRUE(Get(cutting.Url()).error().Is(std::errc::bad_message));

  HttpStub silent(Always({.Fault = HttpFault::Stall}));
  std::stop_source stop;
  const std::jthread canceller([&] {
    // Waits until the request has arrived, so that the stop interrupts a running exchange and does
    // not merely precede it.
    EXPECT_TRUE(silent.WaitForRequests(1));
    stop.request_stop();
  });
  const auto cancelled = Client().Do(Must(NewRequest("GET", silent.Url())), stop.get_token());
  EXPECT_TRUE(cancelled.error().Is(std::errc::operation_canceled));
  // Nobody asks this second request to stop, so only the timeout can end it.
  EXPECT_TRUE(Get(silent.Url(), {.Timeout = 50ms}).error().Is(std::errc::timed_out));
}

TEST(Client, RedirectsKeepBodiesAndSecretsSafe) {
  HttpStub target;
  // Starts a stub that answers everything with the given redirect, and sends it a request with a
  // credential. Only a POST carries a body.
  const auto via = [&](int status, const std::string& method, const std::string& location) {
    HttpStub first(Always({.Status = status, .Headers = {{"Location", location}}}));
    Request request = Must(NewRequest(method, first.Url(), method == "POST" ? "data" : ""));
    request.SetHeader("Authorization", "secret");
    return Client().Do(request);
  };
  // Following a 302 would turn the POST into a GET, so the redirect itself is returned.
  EXPECT_EQ(Must(via(302, "POST", target.Url())).Status, 302);
  EXPECT_EQ(Must(via(307, "POST", target.Url())).Status, 200);
  // The same stub under another host name, which is enough for the credential to be dropped.
  EXPECT_EQ(Must(via(302, "GET", fmt::format("http://localhost:{}", target.Port()))).Status, 200);
  // A redirect has to pass the guard just like a first request; this link-local address does not.
  EXPECT_THAT(ErrorOf(via(302, "GET", "http://169.254.169.254/")), HasSubstr("not allowed"));
  // The location leads back to the same stub, which redirects again each time until the limit of
  // ten is reached.
  EXPECT_EQ(ErrorOf(via(302, "GET", "/")), "stopped after 10 redirects");

  const auto seen = target.Requests();
  // The 307 and the GET by host name arrived; the POST that was answered with 302 did not.
  ASSERT_EQ(seen.size(), 2u);
  // The port differs but the host name does not, so the body and the credential both come along.
  EXPECT_EQ(seen[0].Body + seen[0].Header("Authorization"), "datasecret");
  EXPECT_EQ(seen[1].Header("Authorization"), "(absent)");
}

TEST(Client, UsesTheProxyForAllButThisMachine) {
  HttpStub proxy;
  HttpStub local;
  const ClientOptions options{.Proxy = ProxySettings::From({{"HTTP_PROXY", proxy.Address()}})};
  // Names under .invalid never resolve, so success means that the proxy was given the name.
  Must(Get("http://far.invalid/x", options));
  Must(Get(local.Url(), options));
  // The request to the local stub is not among the proxy's, so it went there directly.
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].Target, "http://far.invalid/x");
}

TEST(Tls, TrustsAndPresentsWhatTheSettingsSay) {
  const testkit::Certificates& files = testkit::TestCertificates();
  HttpStub stub({}, {.Tls = true});
  const struct {
    TransportParams Params;
    std::string Outcome;
  } cases[] = {
      {{true}, "refused"},
      {{true, false, files.OtherCA}, "refused"},
      {{false, true, files.CA}, "refused"},
      {{true, true}, "anonymous"},
      {{true, false, files.CA}, "anonymous"},
      {{true, false, files.CA, "", files.ClientCert, files.ClientKey}, "anonymous"},
      {{false, false, "", files.CA, files.ClientCert, files.ClientKey}, "client"},
      {{true, false, files.ClientKey}, "invalid cert.pem file"},
      {{true, false, "/tmp/.." + files.CA}, "invalid cert.pem file"},
      {{true, false, "", files.CA, files.ClientCert, files.ServerKey},
       "tls: private key does not match public key"},
  };
  // Sums up a case in one text: the error of the settings, "refused" if the exchange failed, or
  // else the name in the client certificate that the stub saw.
  const auto outcome = [&](const Result<TlsConfig>& config) -> std::string {
    if (!config) return config.error().Message();
    if (!Get(stub.Url(), {.Tls = *config})) return "refused";
    const std::string name = stub.Requests().back().ClientName;
    return name.empty() ? "anonymous" : name;
  };
  // The pointer difference prints the index of the case that failed.
  for (const auto& c : cases) EXPECT_EQ(outcome(BuildTlsConfig(c.Params)), c.Outcome) << &c - cases;

  EXPECT_EQ(outcome(NewTlsClientConfig(files.CA)), "anonymous");
  // A file without a certificate is no error here and just leaves no one to trust, whereas
  // BuildTlsConfig rejects the same file above.
  EXPECT_EQ(outcome(NewTlsClientConfig(files.ClientKey)), "refused");
  EXPECT_EQ(outcome(NewTlsClientConfig("")), "failed to read CA certificate: invalid path");
}

TEST(Tls, ChecksTheVersionAndTheHostName) {
  const TransportParams params{true, false, testkit::TestCertificates().CA};
  HttpStub old({}, {.Tls = true, .OnlyTls12 = true});
  EXPECT_TRUE(Get(old.Url(), {.Tls = Must(BuildTlsConfig(params))}));
  // The stub speaks only TLS 1.2, so a minimum of 1.3 leaves no common version.
  EXPECT_FALSE(Get(old.Url(), {.Tls = Must(BuildTlsConfig(params, "1.3"))}));
  // The certificate's issuer is trusted but the certificate does not cover this name, so only the
  // host name check can fail. The empty proxy settings keep the environment out of it.
  const std::string misnamed = fmt::format("https://other.localhost:{}", old.Port());
  EXPECT_THAT(ErrorOf(Get(misnamed, {.Tls = Must(BuildTlsConfig(params)), .Proxy = {}})),
              HasSubstr("subject name"));
}

}  // namespace
}  // namespace marrowgate::httpclient
