/*
 * Checks unpacking over plain, gzip and Base64 input, whole, cut short and damaged.
 */
#include "enrich/grisolet/resource_file.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/gzip.h"
#include "testkit/results.h"

namespace marrowgate::grisolet {
namespace {

using testkit::ErrorOf;
using testkit::Must;

TEST(Unpack, TakesEveryPackaging) {
  // The byte 0x08 is no Base64 character, so the plain data passes through unchanged.
  const std::string data(200'000, '\x08');
  const std::string packed = base::Gzip(data);
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {data, data},
      {packed, data},
      {packed + packed, data + data},
      {packed.substr(0, packed.size() - 6), data},
      {base::EncodeBase64(base::AsBytes(packed)).insert(8, "\r\n") + "\n", data},
      {"CAg=", "\x08\x08"},
      {"CAg", "CAg"},
      {"CA g=", "CA g="},
      {"\x1f\x8b", "\x1f\x8b"}};
  // The row cut by 6 bytes loses only part of gzip's 8-byte trailer, so its content is complete.
  for (const auto& [bytes, content] : cases) {
    EXPECT_TRUE(Must(Unpack(bytes)) == content) << bytes.size();
  }
}

TEST(Unpack, TellsDamageFromAnEarlyEnd) {
  std::string packed = base::Gzip("data");
  // Five bytes end inside the 10-byte gzip header, too early to be accepted.
  EXPECT_EQ(ErrorOf(Unpack(packed.substr(0, 5))), "gzip: unexpected EOF");
  EXPECT_EQ(ErrorOf(Unpack(packed + "junk")), "gzip: incorrect header check");
  EXPECT_EQ(ErrorOf(base::Gunzip(packed, 3)), "gzip: larger than 3 bytes");
  // The trailer begins with the checksum, so this alters its first byte and leaves the data
  // intact.
  ++packed[packed.size() - 8];
  EXPECT_EQ(ErrorOf(Unpack(packed)), "gzip: incorrect data check");
}

}  // namespace
}  // namespace marrowgate::grisolet
