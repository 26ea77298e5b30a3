/*
 * Runs the enricher against real YAML files in a temporary directory, covering precedence,
 * caching, load errors and reloads. The fixture writes a valid set of files and options that point
 * to them; tests then alter the options or overwrite files before or after calling New. Answers
 * are compared as text with their fields in order.
 */
#include "enrich/enrichapp/enrich_app.h"

#include <gmock/gmock.h>

#include "base/files.h"
#include "testkit/captured_log.h"
#include "testkit/fields_text.h"
#include "testkit/paths.h"
#include "testkit/wait.h"

namespace marrowgate::enrichapp {
namespace {

using testing::StartsWith;
using testkit::ErrorOf;
using testkit::FieldsText;
using testkit::Must;

base::IPAddress IP(std::string_view text) { return *base::IPAddress::Parse(text); }

class EnrichAppTest : public testing::Test {
 protected:
  EnrichAppTest() {
    // Must come before New, because the enricher takes its loggers from the global one while it is
    // constructed.
    logger::ReplaceGlobal(log_.Logger());
    files_.Write("apps/v.yml",
                 "3..443: {name: https}\n080: {name: x, subcategory: s, metadata: {name: 5}}");
    files_.Write("w.yml", "3..22: {name: ssh}");
  }

  // Declared before the options, whose initialiser already writes files into this directory.
  const testkit::TempDir files_;
  const testkit::CapturedLog log_;
  Options options_{
      .AppID = {true, files_.Write(
                          "defs.yml",
                          fmt::format(
                              "definitions: [{{name: v, file_path: w.yml}}, {{name: v, file_path: "
                              "apps/v.yml}}, {{name: w, file_path: {}}}]\n"
                              "devices: {{192.0.2.0/24: v, 192.0.2.9: w, 192.0.2.10: undeclared}}",
                              files_.Path("w.yml")))},
      .IP = {true, files_.Write("ports.yml", R"(
10.0.0.0/8:
  1-1024: {name: R, category: X}
  500-600-7: {name: narrow}
  080: {name: P}
  2000-1500: {name: reversed}
  67536: {name: wrapped}
  " 2001": {name: blank}
10.0.0.4-10.0.0.5: {80: {name: range, subcategory: S}}
10.0.0.5: {80: {name: B}}
10.0.0.7: {443: {name: other}}
)")}};
};

TEST_F(EnrichAppTest, AnswersByAddressAndPort) {
  const auto apps = Must(EnrichApp::New(options_));
  for (const auto& [ip, port, answer] :
       {std::tuple("10.0.0.5", 80, "{'category':'X','name':'B','subcategory':'S'}"),
        {"::ffff:10.0.0.5", 80, "{'category':'X','name':'B','subcategory':'S'}"},
        {"10.0.0.4", 80, "{'category':'X','name':'range','subcategory':'S'}"},
        {"10.0.0.7", 80, "{'category':'X','name':'P'}"},
        {"10.0.0.7", 81, "{'category':'X','name':'R'}"},
        {"10.0.0.7", 600, "{'name':'narrow'}"},
        {"10.0.0.7", 2000, "{}"},
        {"10.0.0.7", 2001, "{}"},
        {"11.0.0.7", 80, "{}"}}) {
    EXPECT_EQ(FieldsText(*apps->FetchByIP(IP(ip), port)), answer) << ip << " " << port;
  }
  EXPECT_EQ(apps->IPCacheSize(), 8);
}

TEST_F(EnrichAppTest, AnswersByTheVendorOfTheExporter) {
  const auto apps = Must(EnrichApp::New(options_));
  for (const auto& [exporter, id, answer] : {std::tuple("192.0.2.1", "3..443", "{'name':'https'}"),
                                             {"192.0.2.1", "080", "{'name':5,'subcategory':'s'}"},
                                             {"192.0.2.1", "3..22", "{}"},
                                             {"192.0.2.9", "3..22", "{'name':'ssh'}"},
                                             {"192.0.2.9", "3..443", "{}"},
                                             {"192.0.2.10", "3..443", "{}"},
                                             {"198.51.100.1", "3..443", "{}"}}) {
    EXPECT_EQ(FieldsText(*apps->FetchByAppID(IP(exporter), id)), answer) << exporter << " " << id;
  }
}

TEST_F(EnrichAppTest, WhatExportersAnnounceMergesIntoTheCachedAnswer) {
  int hits = 0;
  options_.AppID.CacheHitFunc = [&] { ++hits; };
  const auto apps = Must(EnrichApp::New(options_));
  enrich::Attributes announced;
  announced.SetOwned("app.descr", "web");
  apps->FetchByAppID(IP("192.0.2.1"), "3..443");
  for (const char* exporter : {"::ffff:192.0.2.1", "192.0.2.2"})
    apps->StoreAppID(IP(exporter), "3..443", enrich::Share(announced));
  EXPECT_EQ(FieldsText(*apps->FetchByAppID(IP("192.0.2.1"), "3..443")),
            "{'app.descr':'web','name':'https'}");
  EXPECT_EQ(FieldsText(*apps->FetchByAppID(IP("192.0.2.2"), "3..443")), "{'app.descr':'web'}");
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(apps->AppIDCacheSize(), 2);
}

TEST_F(EnrichAppTest, ABadFileStopsTheStartOnlyIfItsLookupIsOn) {
  const std::string failure = "error loading file to reference store for app id - ";
  const std::string& path = options_.AppID.Path;
  files_.Write("defs.yml", "devices: [a]");
  EXPECT_THAT(
      ErrorOf(EnrichApp::New(options_)),
      StartsWith(failure + "error parsing appID user definition - error unmarshaling yaml '" +
                 path + "' - "));
  // The missing a.yml and the definition without a path, which resolves to the directory itself,
  // are both reported in one message; w.yml loads and is not mentioned.
  files_.Write("defs.yml", "definitions: [{file_path: a.yml}, {file_path: w.yml}, {name: b}]");
  EXPECT_THAT(ErrorOf(EnrichApp::New(options_)),
              testing::MatchesRegex(failure + "error reading vendor file '.*/a.yml' - [^;]*; error "
                                              "reading vendor file '[^']*/' - [^;]*"));

  // The definitions file is still broken, so an error about the ports file alone shows that the
  // disabled lookup was not read.
  options_.AppID.Enable = false;
  files_.Write("ports.yml", "10.0.0.5: {80: web}");
  EXPECT_THAT(ErrorOf(EnrichApp::New(options_)),
              StartsWith("error loading file to reference store for ip - error reading file '" +
                         options_.IP.Path + "' - "));
  options_.IP.Enable = false;
  EXPECT_EQ(ErrorOf(EnrichApp::New(options_)), "no error");
}

TEST_F(EnrichAppTest, AReloadReplacesEverythingOrNothing) {
  options_.RefreshInterval = base::Millis(5);
  // Entries must expire quickly here, or cached answers would hide the reloaded data from the
  // final wait.
  options_.AppID.Custodian = options_.IP.Custodian = {.TTL = 0, .PassDelay = 10};
  const auto apps = Must(EnrichApp::New(options_));
  const auto answers = [&] {
    return FieldsText(*apps->FetchByAppID(IP("192.0.2.1"), "3..443")) +
           FieldsText(*apps->FetchByIP(IP("10.0.0.5"), 80));
  };
  const auto rewrite = [](const std::string& path, std::string_view text) {
    Must(base::ReplaceFile(path, text, 0600));
  };

  // Vendor v loses one of its two files, yet its answer must remain, because a single bad vendor
  // file rejects the whole load.
  rewrite(files_.Path("w.yml"), "[");
  rewrite(options_.IP.Path, "[");
  ASSERT_TRUE(log_.WaitFor("enrich/appid-load-error") && log_.WaitFor("enrich/ip-load-error"));
  EXPECT_EQ(answers(), "{'name':'https'}{'category':'X','name':'B','subcategory':'S'}");

  // An empty definitions file is valid and names no vendors, so the still broken w.yml is no
  // longer read and the load succeeds.
  rewrite(options_.AppID.Path, "");
  rewrite(options_.IP.Path, "10.0.0.0/8: {80: {name: P}}");
  EXPECT_TRUE(testkit::WaitFor([&] { return answers() == "{}{'name':'P'}"; }));
}

}  // namespace
}  // namespace marrowgate::enrichapp
