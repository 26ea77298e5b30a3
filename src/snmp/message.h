#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "snmp/ber.h"
#include "snmp/packet.h"

// The envelope round a PDU: a community (RFC 1157, 1901) or a version-3 header (RFC 3412, 3414).
namespace marrowgate::snmp {

/// The most that a UDP datagram holds.
inline constexpr size_t kMaxMessageSize = 65507;

/// Numbered as in a message's flags.
enum class SecurityLevel : uint8_t { NoAuthNoPriv = 0, AuthNoPriv = 1, AuthPriv = 3 };

struct V3Header {
  int32_t MessageID = 0;
  SecurityLevel Level = SecurityLevel::NoAuthNoPriv;
  bool Reportable = false;
  std::string_view EngineID;  ///< of the authoritative side, as are the next two
  uint32_t Boots = 0;
  uint32_t Time = 0;
  std::string_view UserName;
  base::ByteView Digest;
  base::ByteView Salt;
};

/// A message that is taken apart but not yet trusted. It is made of views into its datagram.
struct Message {
  /// What pairs an answer with its request: the message id in version 3, else the request id.
  int32_t ID() const;

  base::ByteView Whole;
  snmp::Version Version = snmp::Version::V1;
  std::string_view Community;
  V3Header V3;
  BerElement Body;  ///< the PDU; in version 3 the scoped PDU or its cipher text
};

Result<Message> DecodeMessage(base::ByteView datagram);

/// The packet in a message of version 1 or 2c.
Result<Packet> NewPacketFrom(const Message& message);

base::Bytes EncodeMessage(Version version, std::string_view community, base::ByteView pdu);

/// Neither signs nor encrypts: `UsmKeys` does.
base::Bytes EncodeMessage(const V3Header& header, const BerElement& body);

}  // namespace marrowgate::snmp
