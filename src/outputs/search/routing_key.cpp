/*
 * Joins a record's exporter, endpoints, protocol and type into one text and hashes it. Parts after
 * the exporter start with "__", and an absent part leaves out its separator too. Order, separators
 * and number format all go into the digest, so a change to any of them gives the same conversation
 * another key.
 */
#include "outputs/search/routing_key.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <openssl/sha.h>

namespace marrowgate::search {
namespace {

using jzdata::FieldName;
using jzdata::RecordFields;
using jzdata::Value;
using KeyText = fmt::memory_buffer;

// The key of every record that is no flow.
constexpr std::string_view kSha1OfNothing = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

// Gives a shared empty value for a missing field, so that callers can convert without a null
// check.
const Value& At(const RecordFields& fields, FieldName name) {
  static const Value absent;
  const Value* value = fields.Find(name);
  return value ? *value : absent;
}

// Tells whether the part was there, so that a caller can try the next candidate.
template <typename T>
bool AppendPart(KeyText& text, const std::optional<T>& part) {
  if (part) fmt::format_to(fmt::appender(text), "__{}", *part);
  return part.has_value();
}

struct Endpoint {
  void AppendTo(KeyText& text) const {
    // A port means nothing without its address, so it is left out as well.
    if (!Address) return;
    AppendPart(text, std::optional(Address->String()));
    AppendPart(text, Port);
  }

  std::optional<base::IPAddress> Address;
  std::optional<uint64_t> Port;
};

void AppendEndpoints(KeyText& text, const RecordFields& fields) {
  Endpoint first{At(fields, "flow.dst.ip.addr"_field).AsAddress(),
                 At(fields, "flow.dst.l4.port.id"_field).AsUint()};
  Endpoint second{At(fields, "flow.src.ip.addr"_field).AsAddress(),
                  At(fields, "flow.src.l4.port.id"_field).AsUint()};
  if (first.Address && second.Address &&
      std::ranges::lexicographical_compare(second.Address->Bytes(), first.Address->Bytes())) {
    std::swap(first, second);
  }
  first.AppendTo(text);
  second.AppendTo(text);
}

}  // namespace

Value BuildRoutingPathKey(const RecordFields& fields) {
  KeyText text;
  if (const auto exporter = At(fields, "flow.export.ip.addr"_field).AsAddress())
    text.append(exporter->String());
  AppendEndpoints(text, fields);
  AppendPart(text, At(fields, "l4.proto.name"_field).AsText());
  // At most one of the three is added: the ICMP type hides the IGMP type, and either hides the
  // SPI.
  if (!AppendPart(text, At(fields, "icmp.type.name"_field).AsText()) &&
      !AppendPart(text, At(fields, "igmp.type.name"_field).AsText())) {
    AppendPart(text, At(fields, "esp.spi"_field).AsUint());
  }
  if (text.size() == 0) return Value::Static(kSha1OfNothing);

  std::array<uint8_t, SHA_DIGEST_LENGTH> digest{};
  SHA1(base::AsBytes({text.data(), text.size()}).data(), text.size(), digest.data());
  return base::EncodeHex(digest);
}

}  // namespace marrowgate::search
