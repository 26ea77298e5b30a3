/*
 * Takes the envelope of an SNMP message apart and puts it together again. DecodeMessage reads the
 * version, then either a community or the version-3 header, and leaves the body as a single
 * undecoded element. NewPacketFrom decodes that body for community messages. The two EncodeMessage
 * functions write the same layouts in the same order, so a change to one direction needs its
 * counterpart in the other.
 */
#include "snmp/message.h"

#include <array>
#include <utility>

#include "snmp/pdu.h"

namespace marrowgate::snmp {
namespace {

constexpr int kUserBasedModel = 3;
constexpr uint8_t kLevelMask = 0x03;
constexpr uint8_t kPrivacyAlone = 0x02;
constexpr uint8_t kReportable = 0x04;

Result<V3Header> DecodeV3Header(BerReader& message) {
  V3Header header;
  BerReader global(message.Content(kSequenceTag));
  header.MessageID = static_cast<int32_t>(global.Integer());
  global.Integer();  // the most that the sender can receive
  const base::ByteView flags = global.Content(kOctetsTag);
  const int64_t model = global.Integer();
  // The size is tested before `flags[0]` is read. Privacy without authentication has no
  // SecurityLevel, so it has to be refused before the cast below.
  if (global.Failed() || flags.size() != 1 || (flags[0] & kLevelMask) == kPrivacyAlone) {
    return Fail("malformed version-3 header");
  }
  if (model != kUserBasedModel) return Fail("unknown security model {}", model);
  header.Level = static_cast<SecurityLevel>(flags[0] & kLevelMask);
  header.Reportable = flags[0] & kReportable;

  // The security parameters are a sequence wrapped in an octet string, so two layers are opened.
  BerReader security(BerReader(message.Content(kOctetsTag)).Content(kSequenceTag));
  header.EngineID = security.Text();
  const auto boots = BerUnsigned(security.Content(kIntegerTag));
  const auto time = BerUnsigned(security.Content(kIntegerTag));
  header.UserName = security.Text();
  header.Digest = security.Content(kOctetsTag);
  header.Salt = security.Content(kOctetsTag);
  // One range check serves both numbers: if either has a bit above the lowest 32, so has their
  // bitwise OR. The tests for a missing value must come first, as the OR dereferences both.
  if (security.Failed() || !boots || !time || !std::in_range<uint32_t>(*boots | *time)) {
    return Fail("malformed security parameters");
  }
  header.Boots = static_cast<uint32_t>(*boots);
  header.Time = static_cast<uint32_t>(*time);
  return header;
}

void EncodeV3Header(BerWriter& out, const V3Header& header) {
  // Level and reportable bit share a byte: AuthPriv is 3 and with the reportable bit becomes 7.
  const uint8_t flags = static_cast<uint8_t>(header.Level) | (header.Reportable ? kReportable : 0);
  out.Nest(kSequenceTag, [&] {
    out.Integer(header.MessageID);
    out.Integer(kMaxMessageSize);
    out.Element(kOctetsTag, std::array{flags});
    out.Integer(kUserBasedModel);
  });
  out.Nest(kOctetsTag, [&] {
    out.Nest(kSequenceTag, [&] {
      out.Text(header.EngineID);
      out.Integer(header.Boots);
      out.Integer(header.Time);
      out.Text(header.UserName);
      out.Element(kOctetsTag, header.Digest);
      out.Element(kOctetsTag, header.Salt);
    });
  });
}

}  // namespace

int32_t Message::ID() const {
  if (Version == snmp::Version::V3) return V3.MessageID;
  // The request id is the first integer inside the PDU. A new reader is made for each call, so
  // `Body` is not used up.
  return static_cast<int32_t>(BerReader(Body.Content).Integer());
}

Result<Message> DecodeMessage(base::ByteView datagram) {
  const base::ByteView content = BerReader(datagram).Content(kSequenceTag);
  BerReader in(content);
  const int64_t version = in.Integer();
  if (in.Failed()) return Fail("malformed message");
  // This precedes the cast, so that only 0, 1 and 3 become a Version.
  if (version != 0 && version != 1 && version != 3) return Fail("unknown version {}", version);

  // `Whole` ends where the outer sequence ends, which leaves out bytes that follow it in the
  // datagram.
  Message message{.Whole = {datagram.data(), content.data() + content.size()},
                  .Version = static_cast<Version>(version)};
  if (message.Version == Version::V3) {
    ASSIGN_OR_RETURN(message.V3, DecodeV3Header(in));
  } else {
    message.Community = in.Text();
  }
  message.Body = in.Next();
  if (in.Failed()) return Fail("malformed message");
  return message;
}

Result<Packet> NewPacketFrom(const Message& message) {
  Result<Packet> packet = DecodePdu(message.Body);
  if (packet) {
    // The PDU itself does not say which envelope it came in, so version and community are added
    // here.
    packet->Version = message.Version;
    packet->Community = message.Community;
  }
  return packet;
}

base::Bytes EncodeMessage(Version version, std::string_view community, base::ByteView pdu) {
  BerWriter out(community.size() + pdu.size());
  out.Nest(kSequenceTag, [&] {
    out.Integer(static_cast<int>(version));
    out.Text(community);
    // The PDU is already encoded with its tag and length, whereas the version-3 body below comes
    // as tag and content and is wrapped by Element.
    out.Raw(pdu);
  });
  return out.Take();
}

base::Bytes EncodeMessage(const V3Header& header, const BerElement& body) {
  BerWriter out(header.EngineID.size() + header.UserName.size() + header.Digest.size() +
                body.Content.size());
  out.Nest(kSequenceTag, [&] {
    out.Integer(static_cast<int>(Version::V3));
    EncodeV3Header(out, header);
    out.Element(body.Tag, body.Content);
  });
  return out.Take();
}

}  // namespace marrowgate::snmp
