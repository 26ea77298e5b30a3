/*
 * Checks that a credential survives being written and read in both formats, and that unset members
 * are left out.
 */
#include "snmp/v3_credential.h"

#include <gmock/gmock.h>

#include "testkit/results.h"

namespace marrowgate::snmp {
namespace {

using testkit::Must;

TEST(V3Credential, IsWrittenWithoutEmptyKeysAndReadBack) {
  // The pass phrase "null" must come back as text, not as a YAML null.
  const V3Credential credential{
      .AuthoritativeEngineBoots = 3, .Username = "u", .PrivacyPassphrase = "null"};
  // An unknown format falls back to JSON.
  EXPECT_EQ(Must(credential.Marshal("txt")),
            R"({"authoritative_engine_boots":3,"username":"u","privacy_passphrase":"null"})");
  EXPECT_THAT(Must(credential.Marshal("YAML")),
              testing::StartsWith("authoritative_engine_boots: 3\n"));
  for (const char* format : {"yml", "json"}) {
    EXPECT_EQ(Must(V3Credential::Unmarshal(Must(credential.Marshal(format)), format)), credential);
  }
  // 2^32, one more than uint32_t holds.
  EXPECT_FALSE(V3Credential::Unmarshal("authoritative_engine_time: 4294967296", "yaml"));
}

}  // namespace
}  // namespace marrowgate::snmp
