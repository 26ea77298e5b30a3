#include "inputs/snmpinput/icmputils/pinger.h"

#include <boost/asio/co_spawn.hpp>
#include <gmock/gmock.h>

#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::icmputils {
namespace {

using Outcome = Result<std::optional<base::Duration>>;

std::vector<Outcome> PingAll(const std::vector<std::string>& addresses) {
  boost::asio::io_context loop;
  Pinger pinger(loop);
  std::vector<Outcome> outcomes;
  for (const std::string& address : addresses) {
    boost::asio::co_spawn(loop, pinger.Ping(address, 2, testkit::kPatience),
                          [&](std::exception_ptr, Outcome outcome) {
                            outcomes.push_back(std::move(outcome));
                            if (outcomes.size() == addresses.size()) pinger.Close();
                          });
  }
  loop.run();
  return outcomes;
}

TEST(PingerTest, PingsManyAddressesOfBothFamiliesAtOnce) {
  std::vector<std::string> addresses = {"::1", "::ffff:127.0.0.1"};
  for (int host = 1; host <= 50; ++host) addresses.push_back(fmt::format("127.0.0.{}", host));
  for (const Outcome& outcome : PingAll(addresses)) {
    if (!outcome && outcome.error().Is(std::errc::operation_not_permitted))
      GTEST_SKIP() << "raw sockets need CAP_NET_RAW";
    EXPECT_GT(testkit::Must(outcome), base::Duration::zero());
  }
}

TEST(PingerTest, RefusesWhatIsNoAddress) {
  EXPECT_THAT(testkit::ErrorOf(PingAll({"switch"}).at(0)),
              testing::StartsWith("error creating pinger: "));
}

}  // namespace
}  // namespace marrowgate::icmputils
