// Links: age
// An input is an age file, binary or armoured.
#include "xstore/age/age.h"

#include "base/bytes.h"
#include "xstore/age/armor.h"

using namespace marrowgate;

// The key of the seeds, which protects nothing.
constexpr std::string_view kIdentity =
    "AGE-SECRET-KEY-1CYF8YJYMXXK2PN29VXWHZMMEFV4JJ00L24AZ0RA62HJEXKU4SSLSN4KCDZ";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = base::AsText({data, size});
  const std::string file = age::Dearmor(input).value_or(std::string(input));
  (void)age::Decrypt(file, age::Identity::Parse(kIdentity).value());
  (void)age::Decrypt(file, age::Passphrase{.Text = "password", .MaxWorkFactor = 4});
  (void)age::Identity::Parse(input);
  (void)age::Recipient::Parse(input);
  return 0;
}
