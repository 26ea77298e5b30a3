/*
 * Calls the generated lookups with known keys and compares the answer, or its absence, with
 * constants. The tests share no state and need no order, as the lookups are pure functions over
 * constant data. Most cases pair a hit with near misses, such as a swapped pair or a lost leading
 * zero, that a lookup comparing only part of its key would answer.
 */
#include "netenum/netenum.h"

#include <gtest/gtest.h>

namespace marrowgate::netenum {
namespace {

// An optional equals nullopt only when it holds no value, so a row with an empty text would not
// pass for a miss.
constexpr std::nullopt_t kMiss = std::nullopt;

TEST(Netenum, CodesMatchInAllTheirBits) {
  EXPECT_EQ(IanaIfTypeName(6), "Ethernet CSMA/CD");
  EXPECT_EQ(IanaIfTypeName(273), kMiss);
  EXPECT_EQ(IeeeEtherTypeName(0), "IEEE 802.3 Length");
  EXPECT_EQ(IeeeEtherTypeName(0x88A8), "IEEE 802.1q");
  EXPECT_EQ(CiscoAsaFwExtEventName(2162), "INVALID_MAP_ADDR_PORT");
  EXPECT_EQ(IetfDscpName(26), "AF31");
  EXPECT_EQ(IetfDscpName(104), kMiss);
  // The shift binds tighter than the bitwise or, so each key keeps 26 in its low 32 bits. A lookup
  // that cut its key to 32 bits would answer "AF31" 999 times.
  for (uint64_t high = 1; high < 1000; ++high) EXPECT_EQ(IetfDscpName(high << 32 | 26), kMiss);
}

TEST(Netenum, TwoKeysMustBothMatch) {
  EXPECT_EQ(IanaIcmp4CodeName(3, 4), "Don't Fragment Set");
  EXPECT_EQ(IanaIcmp4CodeName(4, 3), kMiss);
  EXPECT_EQ(IanaIcmp4CodeName(7, 0), kMiss);
  EXPECT_EQ(SflowWifiCipherSuiteName("00:0f:ac", 4), "CCMP");
  EXPECT_EQ(SflowWifiCipherSuiteName("00:0F:AC", 4), kMiss);
  EXPECT_EQ(SflowWifiCipherSuiteName("00:0f:ac", 6), kMiss);
}

TEST(Netenum, TextKeysStayText) {
  EXPECT_EQ(IanaBgpCommunitiesName("65535:65281"), "NO_EXPORT");
  EXPECT_EQ(PostgresErrorCodeName("01004"), "string_data_right_truncation");
  // Read as numbers, "1004" and "01004" would be the same key.
  EXPECT_EQ(PostgresErrorCodeName("1004"), kMiss);
  EXPECT_EQ(MysqlErrorCodeName("MY-010000"), "ER_PARSER_TRACE");
  EXPECT_EQ(MysqlErrorCodeName("01045"), kMiss);
  EXPECT_EQ(ZiftenZPlatformName(""), kMiss);
}

TEST(Netenum, ValuesComeBackAsStored) {
  EXPECT_EQ(IetfSlpMsgTypeName(8), "DA Advertisement ");
  EXPECT_EQ(SflowHostOsName(4), "Darwin");
  EXPECT_EQ(SflowHostOsDetail(4), "macOS");
  // The value needs more than 32 bits, so a narrower column would fail here.
  EXPECT_EQ(IetfIfaMetadataPortSpeedBw(6), 400'000'000'000u);
  // EXPECT_EQ allows no tolerance, so the stored number must equal the float literal exactly.
  EXPECT_EQ(InfinibandSyndromeRNRNAKTimerValue(0), 655.36f);
  EXPECT_EQ(InfinibandSyndromeRNRNAKTimerValue(31), 491.52f);
}

TEST(Netenum, OwnRowsWinOverImportedOnes) {
  EXPECT_EQ(IanaTCPServiceName(443), "https (TCP/443)");
  EXPECT_EQ(IanaUDPServiceName(443), "quic (UDP/443)");
  EXPECT_EQ(IanaTCPServiceName(4319), "fox-skytale");
  EXPECT_EQ(SpatialCrsCodeName(4326), "EPSG:4326");
  EXPECT_EQ(SpatialCrsCodeName(6933), "SR-ORG:6933");
}

TEST(Netenum, DigestsAndSuitesFollowTheirRfcs) {
  EXPECT_EQ(IanaDNSSecDigestName(1), "SHA-1");
  EXPECT_EQ(IanaDNSSecDigestName(2), "SHA-256");
  EXPECT_EQ(IanaTLSCipherSuitesName(0xD004), kMiss);
  EXPECT_EQ(IanaTLSCipherSuitesName(0xD005), "TLS_ECDHE_PSK_WITH_AES_128_CCM_SHA256");
}

// Enough keys to meet long probe runs, in a table whose names tell which row they belong to.
TEST(Netenum, EveryPortFindsItsOwnRow) {
  int found = 0;
  for (uint64_t port = 0; port <= 65535; ++port) {
    const auto name = IanaUDPServiceName(port);
    if (!name || port == 4792) continue;  // that row is a bare name
    // Port 443 must end in " (UDP/443)", so a probe that stops at a neighbour's slot shows up as
    // the wrong number.
    EXPECT_TRUE(name->ends_with(" (UDP/" + std::to_string(port) + ")")) << port << ": " << *name;
    ++found;
  }
  // Ports without a name are skipped above, so an empty table would pass without this count.
  EXPECT_GT(found, 5500);
}

TEST(Netenum, OnlyPublicAsNumbersHaveNames) {
  EXPECT_EQ(IanaAsnDetail(3320), "Deutsche Telekom AG");
  for (const uint64_t asn : {0u, 23456u, 64512u, 65535u, 4200000000u}) {
    EXPECT_EQ(IanaAsnDetail(asn), kMiss) << asn;
  }
}

}  // namespace
}  // namespace marrowgate::netenum
