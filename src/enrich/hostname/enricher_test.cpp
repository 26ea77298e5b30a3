/*
 * Runs the enricher against a real dnsmasq and against a socket that receives queries but never
 * answers. The fixture binds that silent socket to port 53 of a loopback address, and the tests
 * count the datagrams waiting there to learn whether a query was sent.
 */
#include "enrich/hostname/enricher.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/file_descriptor.h"
#include "testkit/child_process.h"
#include "testkit/ports.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::hostname {
namespace {

using testkit::Must;

// The port is fixed, so each test has a loopback address of its own.
class Hostname : public testing::Test {
 protected:
  // The free port number only serves to vary the address: 40000 gives 127.53.156.64. Where port 53
  // may not be bound, the tests are skipped.
  void SetUp() override {
    const uint16_t unique = testkit::FreePort();
    options_.Nameserver = fmt::format("127.53.{}.{}", unique / 256, unique % 256);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(53)};
    inet_pton(AF_INET, options_.Nameserver.c_str(), &address.sin_addr);
    if (bind(silent_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      GTEST_SKIP() << Error::FromErrno("bind", options_.Nameserver + ":53").Message();
    }
  }

  // Builds a new enricher each time, so a test can change `options_` between calls.
  std::string NameOf(std::string_view ip, uint64_t asn = 0) const {
    const auto attributes = Must(Enricher::New({}, options_)).Fetch(ip, asn);
    return std::string(attributes.Find("host.name"_field)->AsText().value());
  }

  // Takes one waiting datagram off the queue, so repeated calls count the queries. With none
  // waiting it fails at once instead of blocking.
  bool WasAsked() const { return recv(silent_.Get(), nullptr, 0, MSG_DONTWAIT) >= 0; }

  base::FileDescriptor silent_{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  Options options_{.Enabled = true, .Timeout = testkit::kPatience};
};

TEST_F(Hostname, AsksTheNameServer) {
  // Closes the socket, so that dnsmasq can bind the same address and port.
  silent_ = {};
  testkit::ChildProcess dnsmasq(
      {"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
       "--bind-interfaces", "--listen-address=" + options_.Nameserver,
       "--host-record=edge.example,10.1.2.3,2001:db8::7", "--host-record=dns.example,127.0.0.1",
       // It answers with the later of these two first.
       "--ptr-record=9.2.0.192.in-addr.arpa,second.example",
       "--ptr-record=9.2.0.192.in-addr.arpa,first.example"});
  ASSERT_TRUE(dnsmasq.WaitForOutput("started")) << dnsmasq.Stderr();

  const std::pair<const char*, std::string_view> cases[] = {
      {"10.1.2.3", "edge.example"},    {"::ffff:10.1.2.3", "edge.example"},
      {"2001:db8::7", "edge.example"}, {"127.0.0.1", "dns.example"},
      {"192.0.2.9", "first.example"},  {"10.9.9.9", "10.9.9.9"}};
  // Declared after the server and the cases, so the threads are joined before either goes away.
  std::vector<std::jthread> workers;
  for (const auto& row : cases) {
    workers.emplace_back([&] { EXPECT_EQ(NameOf(row.first), row.second); });
  }
}

TEST_F(Hostname, GivesUpOnASilentServerAtTheTimeOut) {
  // The first try waits 300 ms and the second 600 ms, so queries leave at about 0 and 300 ms and a
  // third would be due at 900 ms.
  options_.Timeout = base::Millis(900);
  EXPECT_EQ(NameOf("10.1.2.3"), "10.1.2.3");
  int queries = 0;
  while (WasAsked()) ++queries;
  EXPECT_GE(queries, 1);
  EXPECT_LE(queries, 2);  // the third is due only after the time-out
}

TEST_F(Hostname, AsksOnlyWhenItMay) {
  const testkit::TempDir dir;
  options_.UserDefPath = dir.Write("names.yml", "192.0.2.0/30: mine");
  options_.InclExclPath = dir.Write("list.yml", "exclude: {asn: [7]}");
  EXPECT_EQ(NameOf("192.0.2.1", 7), "mine");
  EXPECT_EQ(NameOf("192.0.2.9", 7), "192.0.2.9");
  EXPECT_EQ(NameOf("x"), "x");
  options_.ResolvePrivate = false;
  EXPECT_EQ(NameOf("10.1.2.3"), "10.1.2.3");
  // Now private addresses may be resolved and public ones may not.
  std::swap(options_.ResolvePrivate, options_.ResolvePublic);
  EXPECT_EQ(NameOf("192.0.2.9"), "192.0.2.9");
  // One check covers all the calls above, as a query from any of them would still be queued.
  EXPECT_FALSE(WasAsked());
}

}  // namespace
}  // namespace marrowgate::hostname
