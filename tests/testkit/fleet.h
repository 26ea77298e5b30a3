#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/child_process.h"
#include "testkit/paths.h"
#include "testkit/ports.h"

namespace marrowgate::testkit {

/// The device simulator of the folder "shared". Every address of 127.0.0.0/8 is an agent that
/// answers the community "public" in versions 1 and 2c.
class Fleet {
 public:
  /// Where it is not, a test skips.
  static bool Available();

  /// The names of the recordings of real devices.
  static std::vector<std::string> Recordings();

  /// The lines "oid|type|value" of one of them.
  static std::string Recording(const std::string& name);

  /// Returns once it listens. Without a recording each device is a switch whose interfaces are used
  /// 10 % inbound and 20 % outbound. `options` are such as {"--interfaces", "2"}.
  explicit Fleet(std::vector<std::string> options = {}, const std::string& recording = "");

  uint16_t Port() const { return port_; }

 private:
  const uint16_t port_ = FreePort();
  TempDir files_;
  std::optional<ChildProcess> process_;
};

}  // namespace marrowgate::testkit
