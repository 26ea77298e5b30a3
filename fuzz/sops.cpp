// Links: xstore
// An input is a SOPS document, in YAML or JSON.
#include "base/bytes.h"
#include "xstore/document.h"

using namespace marrowgate;

// The key of the seeds, which protects nothing.
constexpr std::string_view kIdentity =
    "AGE-SECRET-KEY-1CYF8YJYMXXK2PN29VXWHZMMEFV4JJ00L24AZ0RA62HJEXKU4SSLSN4KCDZ";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto format : {xstore::StoreFormat::Yaml, xstore::StoreFormat::Json}) {
    const auto plain = xstore::DecryptSopsDocument(base::AsText({data, size}), format, kIdentity);
    if (plain) (void)xstore::EmitDocument(*plain, format);
  }
  return 0;
}
