/*
 * Runs Grisolet against a local HTTP stub that plays both the intelligence service and the storage
 * behind its pre-signed URLs. The fixture holds the options, the stub's replies and a temporary
 * directory. A test changes these, calls Start, and then checks the fields, the log, the persisted
 * files or the requests seen. Calling Start again acts as a restart on the same directory.
 */
#include "enrich/grisolet/grisolet.h"

#include <gmock/gmock.h>
#include <grisolet/document.pb.h>
#include <grisolet/threat.pb.h>

#include "base/files.h"
#include "base/gzip.h"
#include "enrich/ipdb/codec.h"
#include "testkit/captured_log.h"
#include "testkit/fields_text.h"
#include "testkit/http_stub.h"
#include "testkit/paths.h"
#include "testkit/wait.h"

namespace marrowgate::grisolet {
namespace {

namespace pb = ::grisolet;
using testing::HasSubstr;
using testkit::ErrorOf;
using testkit::FieldsText;
using testkit::HttpReply;
using testkit::Must;

std::string Database(uint32_t asn = 64501) {
  const auto as = [](const char* prefix, uint32_t id) {
    return ipdb::As{base::IPPrefix::Parse(prefix), id};
  };
  const std::pair<const char*, ipdb::Attr> entries[] = {
      {"198.51.0.0/16", {as("198.51.0.0/16", 64500)}},
      {"198.51.0.0/24", {as("198.51.0.0/24", asn)}},
      {"10.0.0.0/8", {ipdb::Proxy{"private"}}},
      {"2001:db8::1", {ipdb::Proxy{"P"}}},
      {"203.0.113.1", {ipdb::ThreatEvent{.ThreatTypeName = "scan"}}}};
  ipdb::IntelligenceDB db;
  for (const auto& [place, attr] : entries) Must(db.Insert(place, {{attr.Key(place), attr}}));
  return base::Gzip(ipdb::Encode(db));
}

// Its key "scan" is the type name of the threat event in Database, which is how the two sets meet.
// Each MITRE field has its own letter, so a mix-up would show.
std::string Collection() {
  pb::ThreatCollection collection;
  pb::ThreatType& type = (*collection.mutable_collection())["scan"];
  type.set_name("Scan");
  type.mutable_matrix()->set_name("M");
  type.mutable_tactic()->set_name("A");
  type.mutable_technique()->set_name("E");
  type.mutable_sub_technique()->set_name("S");
  return collection.SerializeAsString();
}

class Intelligence : public testing::Test {
 protected:
  // What the service answers. Without `Address` it gives those of the two downloads.
  struct Service {
    std::optional<HttpReply> Address;
    HttpReply Threats{.Body = Collection()};
    HttpReply Db{.Body = Database()};
  };

  // A POST gets a URL whose path is the last byte of the request body. The resource number is a
  // one-byte varint there, so 4 leads to "/4" and 10 to "/10". A GET then picks the body by that
  // path.
  HttpReply Answer(const testkit::HttpRequest& request) const {
    const auto service = service_.Lock();
    if (request.Method == "GET")
      return request.Target.starts_with("/4?") ? service->Threats : service->Db;
    if (service->Address) return *service->Address;
    pb::GetPreSignedUrlResponse response;
    // The word "secret" in the query lets a test look for leaked URLs in the log.
    response.set_pre_signed_url(
        fmt::format("http://{}/{}?sig=secret", request.Header("Host"), int{request.Body.back()}));
    return {.Body = response.SerializeAsString()};
  }

  void Start() {
    // emplace destroys the former instance, joining its refresh thread, before it builds the new
    // one from the options as they are now.
    source_.emplace(log_.Logger(), options_);
    Must(source_->Run());
  }

  std::string Said(std::string_view ip = "198.51.0.7", uint64_t asn = 0) const {
    return FieldsText(source_->Fetch(ip, asn));
  }

  const testkit::TempDir dir_;
  const testkit::CapturedLog log_;
  // Guarded because tests change the replies while the stub may be answering. It is declared
  // before the stub, whose handler reads it.
  base::Guarded<Service> service_;
  testkit::HttpStub stub_{[this](const auto& request) { return Answer(request); }};
  // The extra slashes check that the client strips them: the expected request targets start with a
  // single one.
  GrisoletOptions options_{.ApiAddr = stub_.Url("//"),
                           .ApiKey = "key",
                           .AsPrefixPrecision = AsPrefixPrecision::Exact,
                           .Enabled = true,
                           .IpdbPersistedPath = dir_.Path("data/db"),
                           .ThreatCollectionPersistedPath = dir_.Path("data/threats"),
                           .PersistenceInterval = base::Minutes(60)};
  // Last, so that its thread ends while the stub, the log and the directory still exist.
  std::optional<Grisolet> source_;
};

TEST_F(Intelligence, DownloadsOnceAndAnswers) {
  options_.InclExclPath = dir_.Write("list.yml", "exclude: {asn: [7]}");
  // The second round finds copies well within the 60 minutes, so it must give the same answers
  // without a request.
  for (int start = 0; start < 2; ++start) {
    Start();
    EXPECT_EQ(Said(),
              "{'as.asn':64501,'as.label':'unknown "
              "(64501)','as.org':'unknown','ip.subnet.cidr':'198.51.0.0/24'}");
    // A proxy counts as risk 3 and confidence 3, hence the score of 9.
    EXPECT_THAT(Said("2001:db8::1"), HasSubstr("'sec.threat.score':[9]"));
    // The database has no entry for this address; the name comes from the list of public
    // resolvers.
    EXPECT_THAT(Said("1.1.1.1"), HasSubstr("'app.name':['Cloudflare DNS']"));
    EXPECT_EQ(Said("203.0.113.1"),
              "{'mitre.attack.matrix.name':['M'],'mitre.attack.sub_technique.name':['S'],'mitre."
              "attack.tactic.name':['A'],"
              "'mitre.attack.technique.name':['E'],'sec.threat.feed.name':['unknown'],'sec.threat."
              "name':['Scan']}");
    // Three ways to get nothing: a private address, text that is no address, and an excluded
    // autonomous system.
    EXPECT_EQ(Said("10.1.2.3") + Said("x") + Said("1.1.1.1", 7), "{}{}{}");
  }
  // The copy on disk is the response body byte for byte, still compressed.
  EXPECT_EQ(dir_.Read("data/db"), service_.Lock()->Db.Body);

  std::vector<std::string> seen;
  for (const auto& request : stub_.Requests()) {
    seen.push_back(fmt::format("{} {} {} {} {} {}", request.Method, request.Target,
                               request.Header("X-Api-Key"), request.Header("Content-Type"),
                               request.Header("Connect-Protocol-Version"),
                               base::EncodeHex(base::AsBytes(request.Body))));
  }
  // Four requests for two starts. In the hex bodies, 08 is the tag of field 1 as a varint,
  // followed by the resource number: 04, or 0a for 10. The downloads carry no API key.
  EXPECT_THAT(seen,
              testing::ElementsAre(
                  "POST /grisolet.DocumentService/GetPreSignedUrl key application/proto 1 0804",
                  "GET /4?sig=secret (absent) (absent) (absent) ",
                  "POST /grisolet.DocumentService/GetPreSignedUrl key application/proto 1 080a",
                  "GET /10?sig=secret (absent) (absent) (absent) "));
}

TEST_F(Intelligence, ABadDownloadSparesThePersistedCopies) {
  // This good start leaves the copies that the failures below must not replace.
  Start();
  const std::string persisted = dir_.Read("data/db");
  // With no interval the copies count as stale, so each Start goes to the service.
  options_.PersistenceInterval = {};
  const HttpReply denied{.Status = 401, .Body = R"({"code":"unauthenticated","message":"who?"})"};
  const std::pair<Service, std::string_view> cases[] = {
      {{.Address = denied}, "error getting pre-signed url: unauthenticated: who?"},
      {{.Address = HttpReply{.Body = "\x0a\x0b"
                                     "file:///etc"}},
       "error getting response: unsupported url scheme"},
      {{.Threats = {.Status = 403}},
       "error initializing threat collection: failed to initialize threat collection: error "
       "fetching resource from server: error getting response: HTTP status 403"},
      {{.Threats = {.Body = "<html>"}}, "failed to unmarshal threat collection bytes"},
      {{.Db = {.Body = "<html>"}}, "error initializing ip trie: failed to unmarshal ipdb bytes"},
      {{.Db = {.Body = Database(1), .Fault = testkit::HttpFault::CutBody}},
       "error getting response: GET"}};
  for (const auto& [service, error] : cases) {
    *service_.Lock() = service;
    Start();
    EXPECT_EQ(log_.Count(error), 1) << error;
    // A new instance has no earlier data to fall back on. Without a database even a known resolver
    // gives no fields.
    EXPECT_EQ(Said("1.1.1.1"), "{}");
    EXPECT_TRUE(dir_.Read("data/db") == persisted) << error;
    EXPECT_EQ(dir_.Read("data/threats"), Collection());
  }
  EXPECT_EQ(log_.Count("secret"), 0);
}

TEST_F(Intelligence, ACorruptCopyIsDownloadedAgain) {
  // Just written, so it counts as fresh and is tried before the service.
  dir_.Write("data/db", "<html>");
  Start();
  EXPECT_THAT(Said(), HasSubstr("64501"));
  // One such message, not two: the threat collection has no copy at all, and goes to the service
  // without an error.
  EXPECT_EQ(log_.Count("attempting to fetch from server"), 1);
  EXPECT_EQ(dir_.Read("data/db"), service_.Lock()->Db.Body);
}

TEST_F(Intelligence, LoadsNothingThatItCannotPersist) {
  options_.IpdbPersistedPath = "/proc/none/db";
  Start();
  // The database was downloaded and decoded, but the failed write discards it.
  EXPECT_EQ(Said(), "{}");
  EXPECT_EQ(log_.Count("error persisting file: error creating resource path"), 1);
  // The threat collection is loaded first, so its missing path ends the load before the ipdb is
  // reached.
  options_.ThreatCollectionPersistedPath = "";
  Start();
  EXPECT_EQ(log_.Count("persisted path required for resource, RESOURCE_THREAT_COLLECTION"), 1);
}

TEST_F(Intelligence, UserFilesStandInForTheService) {
  options_.IpDbPath = dir_.Path("user/db");
  // Only one of the two paths is set so far, and that is not enough.
  EXPECT_EQ(ErrorOf(Grisolet({}, options_).StoreResources()),
            "threat collection path and ipdb path are required");
  options_.ThreatCollectionPath = dir_.Path("user/threats");
  Start();
  EXPECT_EQ(log_.Count("Failed to read user-defined values from " + options_.ThreatCollectionPath),
            1);
  // The user's file does not exist yet, and its failure must not lead to a download.
  EXPECT_TRUE(stub_.Requests().empty());

  Must(source_->StoreResources());
  // The files from the call above remain. The next store fails on the second set, before it writes
  // to the ipdb path, so the last Start can still load the database.
  service_.Lock()->Db.Status = 404;
  EXPECT_EQ(ErrorOf(source_->StoreResources()),
            "error fetching ipdb from server: error getting response: HTTP status 404");
  Start();
  EXPECT_THAT(Said(), HasSubstr("64501"));
}

TEST_F(Intelligence, RefreshesUnderLoad) {
  // Stale copies and a 5 ms rate make every tick download and swap the data while the worker
  // reads.
  options_.PersistenceInterval = {};
  options_.RefreshRate = base::Millis(5);
  Start();
  // The /24 is in both versions of the database, so a lookup that misses it at any moment has seen
  // a gap in the swap.
  const std::jthread worker([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) ASSERT_THAT(Said(), HasSubstr("198.51.0.0/24"));
  });
  service_.Lock()->Db.Body = Database(64502);
  ASSERT_TRUE(testkit::WaitFor([&] { return Said().find("64502") != std::string::npos; }));
  service_.Lock()->Db.Body = "<html>";
  ASSERT_TRUE(log_.WaitFor("error refreshing ipdb"));
  // The broken refresh was logged, and the last good database still answers.
  EXPECT_THAT(Said(), HasSubstr("64502"));
}

TEST_F(Intelligence, AStalledServiceHoldsUpNeitherStartNorStop) {
  service_.Lock()->Address = HttpReply{.Fault = testkit::HttpFault::Stall};
  // The timeout ends the stalled request, so Start returns, with the failure only logged.
  options_.Timeout = base::Millis(50);
  Start();
  EXPECT_EQ(log_.Count("error initializing ipdb"), 1);

  options_.Timeout = {};
  options_.RefreshRate = base::Millis(5);
  source_.emplace(log_.Logger(), options_);
  std::stop_source stopped;
  // Stopped before Run is called, so the first load has to give up at once, and Run still
  // succeeds.
  stopped.request_stop();
  Must(source_->Run(stopped.get_token()));
  // The first Start logged this once and the second Run once more, so the third comes from the
  // refresh thread. By then that thread is at its own stalled request, and reset must be able to
  // stop and join it.
  ASSERT_TRUE(log_.WaitFor("fetching resource from server", 3));
  source_.reset();
}

}  // namespace
}  // namespace marrowgate::grisolet
