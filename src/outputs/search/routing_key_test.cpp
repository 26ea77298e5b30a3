/*
 * Pins the routing key to fixed digests. The comment above each expectation shows the text that is
 * hashed, so a failure means that the text or the hash has changed.
 */
#include "outputs/search/routing_key.h"

#include <gtest/gtest.h>

#include "testkit/output_rig.h"

namespace marrowgate::search {
namespace {

using jzdata::RecordType;
using testkit::FieldList;

// The two later cases have no exporter, so their text begins with the separator. In one the ICMP
// type hides the SPI 9; in the other port 53 has no address and leaves no trace.
TEST(RoutingKey, IsTheDigestOfTheConversation) {
  const auto ip = [](std::string_view text) { return base::IPAddress::Parse(text).value(); };
  const auto key = [](FieldList fields) {
    return std::string(
        *BuildRoutingPathKey(testkit::MakeRecord(RecordType::Flow, fields).Fields).AsText());
  };
  // The endpoints swap source and destination but keep their ports, and both rounds must give the
  // same digest.
  for (const auto& [one, other] : {std::pair("src", "dst"), std::pair("dst", "src")}) {
    // 10.0.0.1__192.0.2.5__53__192.0.2.200__5000__udp
    EXPECT_EQ(key({{"flow.export.ip.addr", ip("10.0.0.1")},
                   {fmt::format("flow.{}.ip.addr", one), ip("192.0.2.200")},
                   {fmt::format("flow.{}.l4.port.id", one), 5000U},
                   {fmt::format("flow.{}.ip.addr", other), ip("192.0.2.5")},
                   {fmt::format("flow.{}.l4.port.id", other), 53U},
                   {"l4.proto.name", "udp"}}),
              "059186da28f4d0b062f320472a9e2f754cfb7273");
  }
  // __2001:db8::1__192.0.2.5__echo
  EXPECT_EQ(key({{"flow.src.ip.addr", ip("2001:db8::1")},
                 {"flow.dst.ip.addr", ip("192.0.2.5")},
                 {"icmp.type.name", "echo"},
                 {"esp.spi", 9U}}),
            "ddb97bf0b3c7f74f4afdb7a1457ec430ecf37fd6");
  // __192.0.2.5__9
  EXPECT_EQ(
      key({{"flow.src.ip.addr", ip("192.0.2.5")}, {"flow.dst.l4.port.id", 53U}, {"esp.spi", 9U}}),
      "b0f680ecd34b83dfb149b915862da890dc843ee5");
}

}  // namespace
}  // namespace marrowgate::search
