// Links: snmp
#include <cstdlib>

#include "snmp/local_engine.h"
#include "snmp/pdu.h"
#include "snmp/remote_engine.h"

namespace marrowgate::snmp {
namespace {

// Keys in place of pass phrases, whose hashing would take most of the time.
V3Credential User(const char* name, const char* auth, const char* priv) {
  // The engine ID is the same one that Fuzz gives to LocalEngine and to Localize.
  return {.AuthoritativeEngineID = "engine",
          .Username = name,
          .AuthenticationProtocol = auth,
          .PrivacyProtocol = priv,
          .SecretKey = "0123456789abcdef",
          .PrivacyKey = "0123456789abcdef"};
}

// The text, map and JSON forms are made only to see that they survive the packet; their results
// are dropped.
void Use(const Packet& packet) {
  for (const VarBind& binding : packet.VarBinds) binding.String();
  PacketToMap(packet);
  (void)PacketToJson(packet);
  // The second encoding is compared with the first, not with the datagram, because BER allows
  // several encodings of the same value.
  const base::Bytes again = EncodePdu(packet);
  const Result<Packet> reread = DecodePdu(BerReader(again).Next());
  if (!reread || EncodePdu(*reread) != again) std::abort();
}

void Fuzz(base::ByteView datagram) {
  const Result<Message> message = DecodeMessage(datagram);
  if (!message) return;
  message->ID();
  if (const Result<Packet> packet = NewPacketFrom(*message)) Use(*packet);

  const base::Instant now;
  KeyCache keys;
  LocalEngine local("engine", 0, now);
  for (const V3Credential& credential :
       {User("plain", "", ""), User("des", "md5", "des"), User("aes", "sha", "aes")}) {
    // The three names differ, so at most one user is set up, and none when the message names
    // somebody else.
    if (message->V3.UserName != credential.Username) continue;
    if (!local.AddUser(credential)) std::abort();
    const UsmUser user = UsmUser::From(credential).value();
    // The request is sealed under the message's own ID, so that the message can be tried as the
    // answer to it.
    RemoteEngine remote(user, keys);
    (void)remote.Open(remote.Seal(message->ID(), {}, now).value(), *message, now);
    // No fuzzer guesses a digest, so decryption is reached directly.
    if (const auto scoped = UsmKeys::Localize(user, "engine", keys)->Open(*message))
      Use(scoped->Packet);
  }
  // Reached for any message that decodes, whether or not a user was added above.
  local.Receive(datagram, now);
}

}  // namespace
}  // namespace marrowgate::snmp

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  marrowgate::snmp::Fuzz({data, size});
  return 0;
}
