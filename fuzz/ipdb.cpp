// Links: ipdb grisolet

#include <cstdlib>

#include "base/bytes.h"
#include "enrich/grisolet/mapping.h"
#include "enrich/ipdb/codec.h"

using namespace marrowgate;

// Whatever decodes can be looked up and written again, and then reads back to the same answers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto db = ipdb::Decode(base::AsText({data, size}));
  if (!db) return 0;
  const auto again = ipdb::Decode(ipdb::Encode(*db));
  if (!again) std::abort();
  for (const char* ip : {"0.0.0.0", "64.0.0.1", "255.255.255.255", "::", "2001:db8::1"}) {
    const auto attrs = *db->Query(ip);
    if (attrs != *again->Query(ip)) std::abort();
    grisolet::MapAttrs(ip, attrs, {{"T", {"T"}}}, grisolet::AsPrefixPrecision::All);
  }
  return 0;
}
