#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "testkit/child_process.h"
#include "testkit/paths.h"
#include "testkit/ports.h"

namespace marrowgate::testkit {

/// A private Net-SNMP agent on a free port of 127.0.0.1 and ::1, over UDP and TCP. It answers the
/// community "public", has the sysName "switch" and shows this machine's interfaces.
class Snmpd {
 public:
  static constexpr std::string_view kAuthPassphrase = "authpass1";
  static constexpr std::string_view kPrivPassphrase = "privpass1";

  /// The configuration lines of a version-3 user, with protocols named as in a credential
  /// ("sha256", "aes192c"; empty for none).
  static std::string User(std::string_view name, std::string_view auth = "",
                          std::string_view priv = "",
                          std::string_view authPassphrase = kAuthPassphrase,
                          std::string_view privPassphrase = kPrivPassphrase);

  /// Returns once the agent listens. `config` holds further lines of snmpd.conf, such as those of
  /// `User`, or `override .1.3.6.1.4.1.1.1.0 integer 7`.
  explicit Snmpd(std::string config = "", uint16_t port = FreePort());

  uint16_t Port() const { return port_; }

  /// What the agent finds of its earlier life when it starts again.
  enum class Memory : uint8_t {
    Kept,       ///< the same engine id, and a higher boot count
    LostBoots,  ///< the same engine id, and the boot count 1
    NewEngine,  ///< another engine id
  };

  void Stop() { process_.reset(); }

  /// Stops the agent if it runs, and starts it on the same port; with `config`, under that instead.
  void Restart(Memory memory = Memory::Kept, std::optional<std::string> config = {});

  std::string EngineID() const;

 private:
  void Start();

  std::string config_;
  uint16_t port_;
  int engine_ = 1;
  int boots_ = 1;
  std::optional<TempDir> files_;
  std::optional<ChildProcess> process_;
};

}  // namespace marrowgate::testkit
