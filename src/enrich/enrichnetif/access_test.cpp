#include "enrich/enrichnetif/access.h"

#include <gmock/gmock.h>

#include "testkit/captured_log.h"
#include "testkit/paths.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::enrichnetif {
namespace {

using testkit::ErrorOf;
using testkit::Must;

// Renders the result as target:port, version, secret, then retries "x" timeout in seconds, so that
// one string comparison covers all of them. "1x2s" is one retry with a timeout of two seconds.
std::string HowPolled(const Access& access, const std::string& ip) {
  const auto opts = access.Fetch(ip);
  if (!opts) return "not polled";
  const snmp::V3Credential& user = opts->V3Credential;
  // Versions 1 and 2c show the community, version 3 the user; the privacy passphrase is left out.
  const std::string secret =
      opts->Version != snmp::Version::V3
          ? opts->Community
          : fmt::format("{}/{}/{}/{}", user.Username, user.AuthenticationProtocol,
                        user.AuthenticationPassphrase, user.PrivacyProtocol);
  return fmt::format("{}:{} v{} {} {}x{}s", opts->Target, opts->Port, String(opts->Version), secret,
                     opts->Retries, opts->Timeout / base::Seconds(1));
}

TEST(Access, EntriesInheritFromTheDefaultEntryAndThenFromBuiltInValues) {
  const std::string defaults =
      "default: {version: 1, port: 1161, community: '0123', retries: 4, timeout: 9, v3_credential: "
      "{username: d, authentication_passphrase: p}}\n";
  for (const auto& [file, expected] : std::vector<std::pair<std::string, std::string>>{
           {"", "10.0.0.5:161 v2c gaskot 1x2s"},
           {"default:\n10.0.0.5:", "10.0.0.5:161 v2c gaskot 1x2s"},
           {defaults, "10.0.0.5:1161 v1 0123 4x9s"},
           {defaults + "10.0.0.5: {poll_ip: 10.9.9.9, retries: 3}\n10.0.0.0/8: {port: 8}",
            "10.9.9.9:1161 v2c 0123 3x9s"},
           {defaults + "10.0.0.0/8: {poll_ip: 10.9.9.9, port: 8, timeout: 1}",
            "10.0.0.5:8 v2c 0123 4x1s"},
           {defaults + "10.0.0.5: {version: 3, v3_credential: {}}",
            "10.0.0.5:1161 v3 d/noauth/p/nopriv 4x9s"},
           {defaults + "10.0.0.5: {version: 3, v3_credential: {username: u, "
                       "authentication_protocol: sha}}",
            "10.0.0.5:1161 v3 u/sha/p/nopriv 4x9s"},
           {"10.0.0.1-10.0.0.9: {port: 7}\n10.0.0.4 - 10.0.0.6: {port: 8}",
            "10.0.0.5:7 v2c gaskot 1x2s"},
           {"default: {enabled: false}\n10.0.0.5: {port: 7}", "not polled"},
           {"default: {enabled: false, retries: -1}\n10.0.0.5: {enabled: true}",
            "10.0.0.5:161 v2c gaskot 1x2s"},
           {defaults + "10.0.0.9: {version: 3}",
            "no username specified for SNMPv3 access to 10.0.0.9"},
           {"default: {version: 3, v3_credential: {}}",
            "no username specified for SNMPv3 access to default"}}) {
    const testkit::TempDir files;
    Access access;
    // No refresh rate is given, so the file is read once.
    const Result<> opened = access.Open({}, {true, files.Write("access.yml", file)});
    EXPECT_EQ(opened ? HowPolled(access, "10.0.0.5") : ErrorOf(opened), expected) << file;
  }
  // Without a path there are no entries and no default, so nobody is polled, whereas an empty file
  // polls everybody with the built-in values.
  Access withoutFile;
  Must(withoutFile.Open({}, {.Enabled = true}));
  EXPECT_EQ(HowPolled(withoutFile, "10.0.0.5"), "not polled");
}

TEST(Access, AReloadReachesKnownExportersUnlessItFails) {
  const testkit::TempDir files;
  const testkit::CapturedLog log;
  const std::string path = files.Write("access.yml", "10.0.0.5: {community: old}");
  Access access;
  Must(access.Open(log.Logger(), {true, path, base::Millis(5)}));

  // The port is no number, so the reload fails as a whole and the old community stays in use. The
  // rejected text must not reach the log, as it might be a secret.
  Must(base::ReplaceFile(path, "10.0.0.5: {port: s3cret}", 0600));
  ASSERT_TRUE(log.WaitFor("Could not parse user-defined access values in " + path));
  EXPECT_EQ(log.Count("s3cret"), 0);
  EXPECT_EQ(HowPolled(access, "10.0.0.5"), "10.0.0.5:161 v2c old 1x2s");

  Must(base::ReplaceFile(path, "10.0.0.5: {enabled: false}", 0600));
  EXPECT_TRUE(testkit::WaitFor([&] { return !access.Fetch("10.0.0.5"); }));
}

}  // namespace
}  // namespace marrowgate::enrichnetif
