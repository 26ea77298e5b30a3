/*
 * Pings loopback addresses over real raw sockets, and checks the reply parser and the address
 * error without needing any. `PingAll` runs a fresh loop and pinger for each call and collects
 * what the coroutines return.
 */
#include "inputs/snmpinput/icmputils/pinger.h"

#include <boost/asio/co_spawn.hpp>
#include <gmock/gmock.h>

#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::icmputils {
namespace {

using Outcome = Result<std::optional<base::Duration>>;

// Outcomes come in the order in which the pings end, not in that of the addresses.
std::vector<Outcome> PingAll(const std::vector<std::string>& addresses) {
  boost::asio::io_context loop;
  Pinger pinger(loop);
  std::vector<Outcome> outcomes;
  for (const std::string& address : addresses) {
    boost::asio::co_spawn(loop, pinger.Ping(address, 2, testkit::kPatience),
                          [&](std::exception_ptr, Outcome outcome) {
                            outcomes.push_back(std::move(outcome));
                            // The pending receives keep the loop busy, so `run` returns only once
                            // the last outcome has closed the pinger.
                            if (outcomes.size() == addresses.size()) pinger.Close();
                          });
  }
  loop.run();
  return outcomes;
}

TEST(PingerTest, PingsManyAddressesOfBothFamiliesAtOnce) {
  // The second address is IPv4 mapped into IPv6, and has to go out over the IPv4 socket.
  std::vector<std::string> addresses = {"::1", "::ffff:127.0.0.1"};
  for (int host = 1; host <= 50; ++host) addresses.push_back(fmt::format("127.0.0.{}", host));
  for (const Outcome& outcome : PingAll(addresses)) {
    if (!outcome && outcome.error().Is(std::errc::operation_not_permitted))
      GTEST_SKIP() << "raw sockets need CAP_NET_RAW";
    EXPECT_GT(testkit::Must(outcome), base::Duration::zero());
  }
}

TEST(PingerTest, ReadsTheEchoReplyAfterTheHeaderThatTheSocketGives) {
  const base::Bytes echo = {0, 0,    0x3c, 0x9a, 0x12, 0x34, 0,    1,
                            1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  const auto afterHeader = [&](base::Bytes header) {
    header.insert(header.end(), echo.begin(), echo.end());
    return header;
  };
  // The parser reads only the first header byte: 5 * 4 gives 20 bytes and 6 * 4 gives 24, the
  // sizes built here.
  const base::Bytes header(20, 0x45), options(24, 0x46);
  base::Bytes v6 = echo, request = afterHeader(header);
  // 129 is the ICMPv6 echo reply. The 8 set below, just after the 20 header bytes, makes an IPv4
  // echo request.
  v6[0] = 129;
  request[20] = 8;
  const struct {
    base::Bytes Datagram;
    bool V4;
    std::optional<uint64_t> Payload;
  } cases[] = {
      {afterHeader(header), true, 0x0123456789abcdef},
      {afterHeader(options), true, 0x0123456789abcdef},
      {v6, false, 0x0123456789abcdef},
      {request, true, std::nullopt},
      {echo, false, std::nullopt},  // a reply of the other family
      {base::Bytes(v6.begin(), v6.end() - 1), false, std::nullopt},
      {afterHeader(options), false, std::nullopt},
      {{}, true, std::nullopt},
  };
  for (const auto& [datagram, v4, payload] : cases)
    EXPECT_EQ(ParseEchoReply(datagram, v4), payload);
}

TEST(PingerTest, RefusesWhatIsNoAddress) {
  // The address is parsed before a socket is opened, so this needs no privilege.
  EXPECT_THAT(testkit::ErrorOf(PingAll({"switch"}).at(0)),
              testing::StartsWith("error creating pinger: "));
}

}  // namespace
}  // namespace marrowgate::icmputils
