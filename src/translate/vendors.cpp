/*
 * Translates vendor elements whose value packs several facts or needs a spelling of its own. Each
 * function writes its results through the element, either under the element's own name, as
 * sub-fields of it, or under a fixed name.
 */
#include "translate/vendors.h"

#include <algorithm>

#include <fmt/format.h>

#include "jzdata/attrs.h"
#include "netenum/netenum.h"
#include "translate/flags.h"
#include "translate/protocol_flags.h"

namespace marrowgate::translate {
namespace {

constexpr Flag kHttpMethods[] = {
    Bit(0, "CONNECT"),   Bit(1, "DELETE"),  Bit(2, "GET"),   Bit(3, "HEAD"),
    Bit(4, "ICP_QUERY"), Bit(5, "OPTIONS"), Bit(6, "POST"),  Bit(7, "PURGE"),
    Bit(8, "PUT"),       Bit(9, "TRACE"),   Bit(10, "PUSH"),
};

// Interning takes a lock, which the name that exporters use is spared.
FieldName MaskName(FieldName name) {
  // Both branches must keep the same "_mask" suffix.
  if (name == "http.req.method"_field) return "http.req.method_mask"_field;
  return FieldName::Intern(fmt::format("{}_mask", name.Text()));
}

void AssignErrorCode(Element& e, std::string_view code, std::optional<std::string_view> name,
                     KeepLevel level) {
  e.Set("name", name ? Value::Static(*name) : fmt::format("unknown ({})", code));
  // The level decides whether the code stays beside its name: MySQL passes UnlessNone and
  // PostgreSQL Always, so with ids switched off just the latter keeps it.
  if (e.Keeps(level)) e.Set("code", e.Raw());
}

}  // namespace

void ciscoAclId(Element& e, base::ByteView id) {
  // Up to 8 bytes are read as one big-endian number, so 0000012c gives 300. Twelve bytes become
  // three hex words joined by dashes, and any other length plain hex.
  if (id.size() <= 8) return e.Set(base::BigBytesToUint64(id));
  if (id.size() != 12) return e.Set(base::EncodeHex(id));
  e.Set(fmt::format("{}-{}-{}", base::EncodeHex(id.first(4)), base::EncodeHex(id.subspan(4, 4)),
                    base::EncodeHex(id.last(4))));
}

// The second word of a DNS header (RFC 1035, section 4.1.1).
void dnsFlagsCodes(Element& e, uint64_t word) {
  // For example, 0x8183 splits into QR 1, opcode 0, flag bits 0x18 and response code 3.
  e.SetEnum(netenum::IanaDNSQRName, "qr.id", "qr.name", word >> 15);
  e.SetEnum(netenum::IanaDNSOpCodeName, "opcode.id", "opcode.name", word >> 11 & 0xF);
  e.SetEnum(netenum::IanaDNSRCodeName, "rcode.id", "rcode.name", word & 0xF);
  const uint64_t flags = word >> 4 & 0x7F;
  e.SetKey("flags.bits", flags);
  if (flags != 0) e.Set("flags.tags", Tags(kDnsFlags, flags));
}

void flowmonHttpMethodMask(Element& e) {
  e.Set(MaskName(e.IE.Name), e.Raw());
  // The mask 0x44 has bits 2 and 6 set and gives GET and POST. A zero or non-numeric value leaves
  // just the mask field.
  if (const uint64_t mask = e.Raw().AsUint().value_or(0)) e.Set(Tags(kHttpMethods, mask));
}

void mysqlErrorCode(Element& e, std::string_view code) {
  AssignErrorCode(e, code, netenum::MysqlErrorCodeName(code), KeepLevel::UnlessNone);
}

void pgsqlErrorCode(Element& e, std::string_view code) {
  AssignErrorCode(e, code, netenum::PostgresErrorCodeName(code), KeepLevel::Always);
}

void netscalerDeviceType(Element& e, uint64_t word) {
  // The top byte is the system and the low 24 bits the application: 0x01000003 gives 1 and 3.
  e.SetEnum(netenum::NetscalerDeviceOSTypeName, "os.id", "os.name", word >> 24);
  e.SetEnum(netenum::NetscalerDeviceBrowserTypeName, "app.id", "app.name", word & 0xFFFFFF);
}

void nokiaAaSessionDirection(Element& e, uint64_t direction) {
  if (direction <= 1) {  // a fact about the whole flow, so never a reverse field
    e.Record.Fields.Set(jzdata::AttrFlowIsServer(), direction == 0 ? "destination" : "source");
  }
  e.SetEnum(netenum::NokiaAaSessionDirectionName, "id", "name", direction);
}

// "<NAT type>@<inside address>"
void nokiaNatSubString(Element& e) {
  // The whole text is kept first, so input that cannot be split still leaves a field.
  e.Set(e.Raw());
  const std::string_view text = e.Raw().AsText().value_or("");
  if (std::ranges::count(text, '@') != 1) return;
  const size_t at = text.find('@');
  e.Set("nat.type.name"_field, text.substr(0, at));
  // With "lsn@host" the type is already written and just the address is left out.
  if (const auto address = base::IPAddress::Parse(text.substr(at + 1))) {
    e.Set("flow.src.ip.addr"_field, address->Mapped());
  }
}

}  // namespace marrowgate::translate
