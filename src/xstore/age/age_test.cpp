/*
 * Tests age files against published vectors, then against files made here and damaged byte by
 * byte. Each vector states its expected outcome in its own header lines, which also choose the
 * key, the armor and the compression.
 */
#include "xstore/age/age.h"

#include <zlib.h>

#include <map>

#include <gmock/gmock.h>

#include "base/files.h"
#include "base/text.h"
#include "testkit/paths.h"
#include "testkit/results.h"
#include "xstore/age/armor.h"
#include "xstore/ciphers/ciphers.h"

namespace marrowgate::age {
namespace {

using testkit::ErrorOf;
using testkit::Must;

// A vector is "name: value" lines, an empty line, and the file.
struct Vector {
  // The first empty line is the separator; the binary file after it may contain more of them.
  explicit Vector(const std::string& text) : File(text.substr(text.find("\n\n") + 2)) {
    for (const std::string& line : base::SplitCopy(text.substr(0, text.find("\n\n")), '\n'))
      Fields[line.substr(0, line.find(':'))] = line.substr(line.find(':') + 2);
    if (Fields["compressed"] == "zlib") Inflate();
  }

  // Kept apart from the constructor because ASSERT_EQ returns from the function it stands in,
  // which needs a void one.
  void Inflate() {
    // Room for 20 MiB; a vector that inflates to more fails the assertion.
    base::Bytes bytes(20 << 20);
    uLongf size = bytes.size();
    ASSERT_EQ(uncompress(bytes.data(), &size, base::AsBytes(File).data(), File.size()), Z_OK);
    File = base::AsText({bytes.data(), size});
  }

  Result<std::string> Open() {
    if (Fields["armored"] == "yes") {
      // Replaces the armored text with the binary file, so an armored vector can be opened just
      // once.
      ASSIGN_OR_RETURN(File, Dearmor(File));
    }
    if (Fields.contains("passphrase")) return Decrypt(File, Passphrase{Fields["passphrase"]});
    // A vector without any key gets a fresh one, which cannot match its stanzas.
    if (!Fields.contains("identity")) return Decrypt(File, Identity::Generate());
    return Decrypt(File, Must(Identity::Parse(Fields["identity"])));
  }

  std::string File;
  std::map<std::string, std::string> Fields;
};

TEST(Age, GivesTheOutcomeOfEveryPublishedVector) {
  const auto directory = testkit::SharedPath("data/age");
  if (!directory) GTEST_SKIP() << "the age test vectors are not here";
  // Maps each outcome a vector can name to the start of our message; an unknown outcome makes `at`
  // throw.
  const std::map<std::string, std::string> messages = {
      {"success", "no error"},
      {"armor failure", "invalid armor"},
      {"header failure", "invalid header"},
      {"no match", "no identity matched"},
      {"HMAC failure", "bad header MAC"},
      {"payload failure", "damaged payload"},
  };
  const std::vector<std::string> paths = Must(base::WalkFiles(*directory));
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    Vector vector(Must(base::ReadFile(path)));
    const Result<std::string> plain = vector.Open();
    EXPECT_THAT(ErrorOf(plain), testing::StartsWith(messages.at(vector.Fields["expect"])));
    if (!plain) continue;
    // The vector holds the SHA-256 of the plain text, not the text itself.
    EXPECT_EQ(base::EncodeHex(base::AsBytes(ciphers::Sha256(*plain))), vector.Fields["payload"]);
  }
}

TEST(Age, RefusesEveryCutAndEveryChangedByte) {
  const Identity identity = Identity::Generate();
  const std::string file = Must(Encrypt("secret", identity.GetRecipient()));
  ASSERT_EQ(Must(Decrypt(file, identity)), "secret");
  // The positions run through header, MAC, nonce and sealed chunk, and the cuts go down to an
  // empty file.
  for (size_t at = 0; at < file.size(); ++at) {
    std::string changed = file;
    changed[at] ^= 1;
    EXPECT_FALSE(Decrypt(changed, identity)) << at;
    EXPECT_FALSE(Decrypt(file.substr(0, at), identity)) << at;
  }
}

TEST(Age, RefusesMistypedKeysWithoutQuotingThem) {
  const Identity identity = Identity::Generate();
  std::string mistyped = identity.String();
  // Both letters are in the Bech32 alphabet, so the checksum has to catch the change, not the
  // character test.
  mistyped[20] = mistyped[20] == 'Q' ? 'P' : 'Q';
  EXPECT_EQ(ErrorOf(Identity::Parse(mistyped)), "malformed secret key: invalid checksum");
  EXPECT_EQ(ErrorOf(Recipient::Parse(identity.String())),
            "malformed recipient: expected 'age1' first");
}

}  // namespace
}  // namespace marrowgate::age
