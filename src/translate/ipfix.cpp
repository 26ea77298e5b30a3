/*
 * Splits packed IPFIX values into separate fields. Integers are cut up with shifts and masks, an
 * application ID by ParseAppID, and SetEnum then pairs a number with its registry name. The
 * functions share no state and work on the element they are given.
 */
#include "translate/ipfix.h"

#include <fmt/core.h>

#include "netenum/netenum.h"
#include "translate/app_id.h"

namespace marrowgate::translate {

void ipfixAppID(Element& e, base::ByteView bytes) {
  // The length is checked before parsing, so an empty value or one over 12 bytes leaves no fields.
  if (bytes.empty() || bytes.size() > 12) return;
  const AppID id = ParseAppID(bytes);
  e.SetEnum(netenum::IanaIpfixClassEngineName, "class.id", "class.name", id.Engine);
  if (e.Keeps(KeepLevel::UnlessNone)) e.Set("id", id.Label);
}

void ipfixAnonymFlags(Element& e, uint64_t flags) {
  e.SetKey("bits", flags);
  e.Set("lor", flags >> 3 & 1);
  e.Set("pma", flags >> 2 & 1);
  e.SetEnum(netenum::IanaIpfixAnonymSCName, "sc.id", "sc.name", flags & 3);
}

void ipfixBiflowDirection(Element& e, uint64_t direction) {
  if (direction == 1) e.Set("flow.isServer"_field, "destination");
  if (direction == 2) e.Set("flow.isServer"_field, "source");
  e.SetEnum(netenum::IanaIpfixBiflowDirectionName, "id", "name", direction);
}

// RFC 7270
void ipfixForwardingStatus(Element& e, uint64_t word) {
  // 66 splits into status 1 and reason 2.
  const uint64_t status = word >> 6;
  const uint64_t reason = word & 63;
  e.SetEnum(netenum::IanaIpfixFwdStatusName, "status.id", "status.name", status);
  e.SetKey("reason.id", reason);
  // A reason is numbered within its status, so the lookup needs both.
  const auto name = netenum::IanaIpfixFwdStatusReasonName(status, reason);
  e.Set("reason.name", name ? Value::Static(*name)
                            : fmt::format("unknown (status: {}, reason: {})", status, reason));
}

// RFC 7133
void ipfixLayer2SegmentID(Element& e, uint64_t segment) {
  // The type is the top byte and the identifier the low 24 bits; the mask drops what lies between.
  // 0x01000000FF001388 gives type 1 and VNI 5000.
  const uint64_t type = segment >> 56;
  e.SetEnum(netenum::IanaIpfixL2OverlayNetEncapName, "encap.type.id", "encap.type.name", type);
  if (type == 1) e.Set("vxlan.vni"_field, segment & 0xFF'FFFF);
  if (type == 2) e.Set("gre.vsid"_field, segment & 0xFF'FFFF);
}

void ipfixVersion(Element& e, uint64_t version) {
  e.Set("type", "ipfix");
  e.Set("version.ver", version);
  e.Set("version.name", "IPFIX");
}

}  // namespace marrowgate::translate
