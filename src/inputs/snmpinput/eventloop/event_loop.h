#pragma once

#include "inputs/snmpinput/eventloop/result_outlet.h"
#include "snmp/snmpclient/transport.h"

namespace marrowgate::eventloop {

/// What the devices of one thread share. A device never leaves its loop, so it needs no lock.
struct EventLoop {
  explicit EventLoop(snmptype::GetResultQueue& results) : Results(Io, results) {}

  boost::asio::io_context Io{1};
  snmpclient::Transport Transport{Io};
  ResultOutlet Results;
};

}  // namespace marrowgate::eventloop
