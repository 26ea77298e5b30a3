#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "snmp/key_cache.h"
#include "snmp/message.h"
#include "snmp/usm_user.h"

namespace marrowgate::snmp {

/// What one user knows of the version-3 engine that it sends requests to.
class RemoteEngine {
  struct Peer;

 public:
  struct Request {
    base::Bytes Datagram;
    int32_t ID = 0;
    std::shared_ptr<Peer> To;  ///< the engine as it was known then; null in a discovery
  };

  /// After the first three, the engine is better known and the request is worth sending again.
  enum class Outcome : uint8_t { Discovered, NewEngine, NewTime, Refused, Answered };

  struct Reply {
    RemoteEngine::Outcome Outcome;
    snmp::Packet Packet;  ///< a report, unless `Answered`
  };

  /// `keys` must outlive this.
  RemoteEngine(UsmUser user, KeyCache& keys) : user_(std::move(user)), keys_(keys) {}

  /// The message for a PDU with the request id `id`. While the engine is unknown, it is a discovery
  /// request instead.
  Result<Request> Seal(int32_t id, base::ByteView pdu, base::Instant now);

  /// Judges a message that bears the request's id. An error means that it is not to be believed,
  /// and that the true reply may still come.
  Result<Reply> Open(const Request& request, const Message& message, base::Instant now);

  /// Starts afresh after silence: some agents drop a message for their former self unreported.
  void Forget() { peer_.reset(); }

 private:
  Result<> Adopt(std::string_view engineID, uint32_t boots, uint32_t time, base::Instant now);
  Result<Reply> OpenAuthenticated(Peer& peer, const Message& message, base::Instant now);
  Result<Reply> OpenPlain(const Request& request, const Message& message, base::Instant now);

  UsmUser user_;
  KeyCache& keys_;
  std::shared_ptr<Peer> peer_;
};

}  // namespace marrowgate::snmp
