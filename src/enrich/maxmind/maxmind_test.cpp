/*
 * Checks the two MaxMind sources against the MaxMind test databases, from options to the text of
 * the resulting fields, and also how opening fails and how coordinates are written. Tests on the
 * fixture need the databases and are skipped without them; the plain ones at the end do not.
 */
#include <gmock/gmock.h>

#include "enrich/maxmind/asn.h"
#include "enrich/maxmind/geoip.h"
#include "testkit/captured_log.h"
#include "testkit/fields_text.h"
#include "testkit/paths.h"

namespace marrowgate::maxmind {
namespace {

using testkit::ErrorOf;
using testkit::FieldsText;
using testkit::Must;

class Maxmind : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, so `PathOf` may rely on `folder_`.
    if (!folder_) GTEST_SKIP() << "the MaxMind test databases are not there";
  }

  std::string PathOf(std::string_view name) const {
    return fmt::format("{}/{}.mmdb", *folder_, name);
  }

  const std::optional<std::string> folder_ = testkit::SharedPath("data/maxmind");
};

TEST_F(Maxmind, NamesTheAutonomousSystem) {
  const Asn asn = Must(Asn::New({}, {true, PathOf("GeoLite2-ASN-Test")}));
  const std::string_view known =
      "{'as.asn':1221,'as.label':'Telstra Pty Ltd (1221)','as.org':'Telstra Pty Ltd'}";
  // The mapped form must find the same entry as plain IPv4, and a number without an organization
  // is labelled unknown. The last two give nothing: the first of them has nothing to report, the
  // other is not a complete address.
  const std::pair<const char*, std::string_view> cases[] = {
      {"1.128.0.1", known},
      {"::ffff:1.128.0.1", known},
      {"2600:6000::1",
       "{'as.asn':237,'as.label':'Merit Network Inc. (237)','as.org':'Merit Network Inc.'}"},
      {"12.81.96.1", "{'as.asn':7018,'as.label':'unknown (7018)','as.org':'unknown'}"},
      {"198.51.100.7", "{}"},
      {"1.128.1", "{}"}};
  for (const auto& [ip, fields] : cases) EXPECT_EQ(FieldsText(asn.Fetch(ip)), fields) << ip;
}

TEST_F(Maxmind, ReportsTheChosenLocationValues) {
  const testkit::TempDir dir;
  // The blanks around city and the unknown x must not matter, and the rule excludes system 7 only.
  GeoipOptions options{
      .Enabled = true,
      .DbPath = PathOf("GeoLite2-City-Test"),
      .Attrs = " city ,country,country_code,continent,continent_code,location,timezone,x",
      .InclExclPath = dir.Write("list.yml", "exclude: {asn: [7]}")};
  const Geoip geoip = Must(Geoip::New({}, options));
  EXPECT_EQ(FieldsText(geoip.Fetch("81.2.69.142", 0)),
            "{'geo.city.name':'London','geo.continent.code':'EU','geo.continent.name':'Europe',"
            "'geo.country.code':'GB','geo.country.name':'United Kingdom',"
            "'geo.loc.coord':'51.5142,-0.0931','geo.tz.name':'Europe/London'}");
  EXPECT_EQ(FieldsText(geoip.Fetch("81.2.69.142", 7)), "{}");
  EXPECT_EQ(FieldsText(geoip.Fetch("198.51.100.7", 0)), "{}");

  options.Attrs = "city,country";
  options.Lang = "de";  // in which this address's city has no name
  EXPECT_EQ(FieldsText(Must(Geoip::New({}, options)).Fetch("2.125.160.216", 0)),
            "{'geo.country.name':'Vereinigtes Königreich'}");
}

TEST_F(Maxmind, LogsABrokenEntryButNeverLooksUpAPrivateAddress) {
  const testkit::CapturedLog log;
  // Lookups of the two IPv4 addresses fail on broken data. fe80::1 must be stopped before the
  // lookup, or the counts below would be 3.
  const std::string path = PathOf("MaxMind-DB-test-broken-pointers-24");
  const Asn asn = Must(Asn::New(log.Logger(), {true, path}));
  const Geoip geoip = Must(Geoip::New(log.Logger(), {true, path, "city"}));
  // The database is for IPv4 only, so any IPv6 lookup would fail.
  for (const char* ip : {"1.1.1.16", "1.1.1.32", "fe80::1"}) {
    EXPECT_TRUE(asn.Fetch(ip).Empty());
    EXPECT_TRUE(geoip.Fetch(ip, 0).Empty());
  }
  EXPECT_EQ(log.Count("failed to query db"), 2);
  EXPECT_EQ(log.Count("failed to query DB: "), 2);
}

TEST(MaxmindDatabase, SaysWhyItCannotOpen) {
  const testkit::TempDir dir;
  EXPECT_EQ(ErrorOf(Database::Open(dir.Path("none"))),
            "open " + dir.Path("none") + ": no such file or directory");
  // Both files can be opened but not read as a database, so the text comes from the library and
  // not from errno.
  for (const char* content : {"", "not a database"}) {
    EXPECT_THAT(ErrorOf(Database::Open(dir.Write("bad", content))),
                testing::StartsWith("error opening database " + dir.Path("bad")));
  }
}

TEST(MaxmindCoordinates, ArePlainDecimals) {
  EXPECT_EQ(FormatCoordinates(51.5, -0.00001), "51.5,-0.00001");
  EXPECT_EQ(FormatCoordinates(0, 1), "");
  EXPECT_EQ(FormatCoordinates(1, 0), "");
}

}  // namespace
}  // namespace marrowgate::maxmind
