/*
 * Runs the enricher with real sources fed from temporary files, and compares its answers as text.
 * The cases cover the fallback, the sharing of cached answers, the precedence among sources, the
 * use of the autonomous system number by the location source, and the errors of a failed start.
 * Fetch returns a shared answer, so comparing two answers compares their identity, while the text
 * compares their contents.
 */
#include "enrich/enrichipaddr/enrich_ipaddr.h"

#include <gmock/gmock.h>

#include "enrich/ipdb/codec.h"
#include "testkit/captured_log.h"
#include "testkit/fields_text.h"
#include "testkit/paths.h"
#include "testkit/wait.h"

namespace marrowgate::enrichipaddr {
namespace {

using testkit::FieldsText;
using testkit::Must;

// With every source off, the first step finds nothing and the answer is the fallback alone.
TEST(EnrichIPaddr, WithoutSourcesAnswersTheFallbackUntilItExpires) {
  const auto enricher = Must(EnrichIPaddr::New({.Custodian = {.TTL = 0, .PassDelay = 100}}));
  const std::pair<const char*, const char*> cases[] = {
      {"10.1.2.3", "PRIVATE"}, {"198.51.100.7", "PUBLIC"}, {"x", "UNDETERMINED"}};
  for (const auto& [ip, word] : cases) {
    EXPECT_EQ(FieldsText(*enricher->Fetch(ip)),
              fmt::format("{{'as.asn':0,'as.label':'{0}','as.org':'{0}'}}", word));
  }
  // A time to live of zero makes the entries due at once, but they leave only when the cache is
  // cleaned, hence the wait.
  EXPECT_TRUE(testkit::WaitFor([&] { return enricher->CacheSize() == 0; }));
}

TEST(EnrichIPaddr, AHitSharesTheFirstAnswer) {
  int hits = 0;
  int misses = 0;
  const auto enricher = Must(
      EnrichIPaddr::New({.CacheHitFunc = [&] { ++hits; }, .CacheMissFunc = [&] { ++misses; }}));
  const enrich::Answer first = enricher->Fetch("2001:db8::1");
  // The binary form finds the entry that the text "2001:db8::1" made.
  EXPECT_EQ(enricher->Fetch(*base::IPAddress::Parse("2001:db8::1")), first);
  // A text is not normalized: the extra zero makes another key, although the address is the same.
  EXPECT_NE(enricher->Fetch("2001:0db8::1"), first);
  // The second question is the hit; the first and third are misses and leave one entry each.
  EXPECT_EQ(std::tuple(hits, misses, enricher->CacheSize()), std::tuple(1, 2, 2));
  enricher->Purge("2001:db8::1");
  // The contents would be equal, but after the purge they are gathered into a new object. The test
  // still holds the first one, so its place in memory cannot be reused.
  EXPECT_NE(enricher->Fetch("2001:db8::1"), first);
}

TEST(EnrichIPaddr, LaterSourcesOverrideEarlierOnes) {
  ipdb::IntelligenceDB db;
  Must(db.Insert("192.0.2.0/24",
                 {{"k", {ipdb::As{base::IPPrefix::Parse("192.0.2.0/24"), 7, "O"}}}}));
  const testkit::TempDir dir;
  const testkit::CapturedLog log;
  const jzdata::IPAddrOptions settings{
      .MetadataEnable = true,
      .MetadataPath = dir.Write(
          "ip.yml", "192.0.2.1: {contexts: [c], metadata: {.host.name: h, .site: s, as.org: o}}"),
      .DNSEnable = true,
      .DNSUserDefPath = dir.Write("names.yml", "192.0.2.0/24: net"),
      .GrisoletEnabled = true,
      .GrisoletThreatCollectionPath = dir.Write("threats", ""),
      .GrisoletIpDbPath = dir.Write("db", ipdb::Encode(db)),
      .GrisoletAsPrefixPrecision = "exact"};
  Options options = OptionsFrom(settings);
  // OptionsFrom leaves this source off, so its options are filled in separately.
  options.Grisolet = GrisoletOptionsFrom(settings, dir.Path());
  options.Logger = log.Logger();
  const auto enricher = Must(EnrichIPaddr::New(options));

  EXPECT_EQ(FieldsText(*enricher->Fetch("192.0.2.2")),
            "{'as.asn':7,'as.label':'O "
            "(7)','as.org':'O','host.name':'net','ip.subnet.cidr':'192.0.2.0/24'}");
  // Metadata values appear under their context "c". The listed ".host.name" lost its dot and
  // replaced "net", ".site" kept its dot, and "as.org" replaced the "O" of the database.
  EXPECT_EQ(FieldsText(*enricher->Fetch("192.0.2.1")),
            "{'.site':{'c':'s'},'as.asn':7,'as.label':'O "
            "(7)','as.org':{'c':'o'},'host.name':{'c':'h'},'ip.subnet.cidr':'192.0.2.0/24'}");
  EXPECT_THAT(FieldsText(*enricher->Fetch("x")), testing::HasSubstr("'host.name':'x'"));
  // One of the three fetches above failed on the metadata, yet all of them gave an answer.
  EXPECT_EQ(log.Count("failed to enrich IP address with metadata"), 1);
}

TEST(EnrichIPaddr, TheAsNumberSteersTheOtherSources) {
  const auto folder = testkit::SharedPath("data/maxmind");
  if (!folder) GTEST_SKIP() << "the MaxMind test databases are not there";
  const testkit::TempDir dir;
  // The list lets only AS 29518 through to the location source, so the number found by the first
  // database decides whether the second is used.
  const auto enricher = Must(EnrichIPaddr::New(
      OptionsFrom({.MaxmindAsnEnable = true,
                   .MaxmindAsnPath = *folder + "/GeoLite2-ASN-Test.mmdb",
                   .MaxmindGeoipEnable = true,
                   .MaxmindGeoipPath = *folder + "/GeoLite2-City-Test.mmdb",
                   .MaxmindGeoipValues = "country_code",
                   .MaxmindGeoipInclExclPath = dir.Write("list.yml", "include: {asn: [29518]}")})));
  EXPECT_EQ(FieldsText(*enricher->Fetch("89.160.20.112")),
            "{'as.asn':29518,'as.label':'Bredband2 AB (29518)','as.org':'Bredband2 "
            "AB','geo.country.code':'SE'}");
  EXPECT_FALSE(enricher->Fetch("81.2.69.142")->Contains("geo.country.code"_field));
}

// The expected texts join the prefix that New adds to the source's own error. In the last case the
// same bad paths do no harm, because a disabled source does not open them.
TEST(EnrichIPaddr, NamesTheSourceThatCannotStart) {
  const std::pair<Options, std::string_view> cases[] = {
      {{.Metadata = {true, "/none"}},
       "IP Metadata Enricher initialization failed: failed to load user-defined metadata: failed "
       "to read file: /none: open /none: no such file or directory"},
      {{.MaxmindAsn = {true, "/none"}},
       "Maxmind ASN Enricher initialization failed: open /none: no such file or directory"},
      {{.MaxmindGeoip = {true, "/none"}},
       "Maxmind GeoIP Enricher initialization failed: open /none: no such file or directory"},
      {{.Grisolet = {.Enabled = true, .RefreshRate = base::Minutes(-1)}},
       "Grisolet Enricher initialization failed: refresh rate must not be negative"},
      {{.Metadata = {false, "/none"},
        .MaxmindAsn = {false, "/none"},
        .MaxmindGeoip = {false, "/none"}},
       "no error"}};
  for (const auto& [options, error] : cases)
    EXPECT_EQ(testkit::ErrorOf(EnrichIPaddr::New(options)), error);
}

}  // namespace
}  // namespace marrowgate::enrichipaddr
