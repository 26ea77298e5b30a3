#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/file_descriptor.h"

namespace marrowgate::testkit {

/// A peer on a UDP port of a loopback address that answers each datagram with whatever a script
/// says, for the behaviour that no real server can be made to show. The script runs on a thread of
/// its own.
class UdpResponder {
 public:
  using Script = std::function<std::vector<base::Bytes>(base::ByteView request)>;

  /// Without a script it stays silent.
  explicit UdpResponder(Script script = nullptr);
  /// On a port of another loopback address, such as 127.0.0.2.
  UdpResponder(const std::string& ip, uint16_t port, Script script);

  uint16_t Port() const { return port_; }
  int Requests() const { return requests_; }

 private:
  void Serve(const std::stop_token& stop, const Script& script);

  uint16_t port_;
  base::FileDescriptor socket_;
  std::atomic<int> requests_ = 0;
  std::jthread thread_;
};

}  // namespace marrowgate::testkit
