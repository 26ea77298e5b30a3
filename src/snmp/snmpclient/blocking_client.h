#pragma once

#include <memory>

#include "base/error.h"
#include "snmp/binding_list.h"
#include "snmp/client_opts.h"
#include "snmp/packet.h"
#include "snmp/walk_func.h"

namespace marrowgate::snmpclient {

/// A `Client` for a thread that can afford to wait, with a loop and sockets of its own.
/// It serves one thread at a time.
class BlockingClient {
 public:
  explicit BlockingClient(snmp::ClientOpts opts);
  ~BlockingClient();

  Result<> Connect();
  void Close();

  Result<snmp::Packet> Get(const snmp::BindingList& oids);
  Result<snmp::Packet> GetNext(const snmp::BindingList& oids);
  Result<> Walk(const snmp::OID& root, snmp::WalkFunc visit);

 private:
  struct Connection;

  snmp::ClientOpts opts_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace marrowgate::snmpclient
