#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "inputs/snmpinput/eventloop/event_loop.h"
#include "snmp/snmpclient/client.h"

namespace marrowgate::eventloop {

using ClientOptsPtr = std::shared_ptr<const snmp::ClientOpts>;

inline constexpr std::string_view kSysUpTime = ".1.3.6.1.2.1.1.3.0";

/// A client that falls silent, retries included, as soon as a stop is requested.
class Connection : public snmpclient::Client {
 public:
  Connection(EventLoop& loop, const snmp::ClientOpts& opts, const std::stop_token& stop)
      : Client(loop.Transport, opts), onStop_(stop, [this] { Close(); }) {}

  /// The request that tells whether a device takes these options.
  Awaitable<snmp::Packet> GetSysUpTime() {
    static const snmp::BindingList kRequest = {snmp::OID::Literal(kSysUpTime)};
    return Get(kRequest);
  }

 private:
  std::stop_callback<std::function<void()>> onStop_;
};

}  // namespace marrowgate::eventloop
