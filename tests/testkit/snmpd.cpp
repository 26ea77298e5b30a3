/*
 * Runs an snmpd process whose whole configuration is generated afresh at each start. The
 * constructor and Restart both go through Start, which writes the file from the port, the engine
 * number, the boot count and the caller's lines. These members outlive the process, so a restarted
 * agent can appear as the same engine or as another.
 */
#include "testkit/snmpd.h"

#include <map>
#include <stdexcept>

#include <fmt/core.h>

#include "base/bytes.h"

namespace marrowgate::testkit {
namespace {

std::string_view AgentsName(std::string_view protocol) {
  static const std::map<std::string_view, std::string_view> kNames = {
      {"md5", "MD5"},        {"sha", "SHA"},           {"sha224", "SHA-224"},
      {"sha256", "SHA-256"}, {"sha384", "SHA-384"},    {"sha512", "SHA-512"},
      {"des", "DES"},        {"aes", "AES"},           {"aes192", "AES-192"},
      {"aes256", "AES-256"}, {"aes192c", "AES-192-C"}, {"aes256c", "AES-256-C"}};
  // Throws std::out_of_range for a name that is not in the table.
  return kNames.at(protocol);
}

}  // namespace

std::string Snmpd::User(std::string_view name, std::string_view auth, std::string_view priv,
                        std::string_view authPassphrase, std::string_view privPassphrase) {
  std::string lines = fmt::format("createUser {}", name);
  if (!auth.empty()) lines += fmt::format(" {} {}", AgentsName(auth), authPassphrase);
  if (!priv.empty()) lines += fmt::format(" {} {}", AgentsName(priv), privPassphrase);
  // The user must use the strongest level configured: with "sha256" and "aes" the line ends in
  // "priv", with "sha256" alone in "auth".
  const std::string_view level = !priv.empty() ? "priv" : !auth.empty() ? "auth" : "noauth";
  return lines + fmt::format("\nrouser {} {}\n", name, level);
}

Snmpd::Snmpd(std::string config, uint16_t port) : config_(std::move(config)), port_(port) {
  Start();
}

void Snmpd::Restart(Memory memory, std::optional<std::string> config) {
  Stop();
  if (config) config_ = std::move(*config);
  // Start writes one less than this, because the agent adds one as it starts: after a first Kept
  // restart, boots_ is 2 and the file says 1.
  boots_ = memory == Memory::Kept ? boots_ + 1 : 1;
  if (memory == Memory::NewEngine) ++engine_;
  Start();
}

std::string Snmpd::EngineID() const { return fmt::format("engine-{}-{}", port_, engine_); }

void Snmpd::Start() {
  // A new directory for each start leaves no state of the previous run, so the boot count comes
  // from the configuration alone.
  files_.emplace();
  // The agent counts on from the boots of the engine that it was before.
  const std::string config = fmt::format(
      "exactEngineID 0x{0}\noldEngineID 0x{0}\nengineBoots {1}\n"
      "agentaddress udp:127.0.0.1:{2},udp6:[::1]:{2},tcp:127.0.0.1:{2}\n"
      "rocommunity public\nrocommunity6 public\nsysName switch\n{3}\n",
      base::EncodeHex(base::AsBytes(EngineID())), boots_ - 1, port_, config_);
  // -f keeps the agent in the foreground as our child, -C ignores the system's configuration
  // files, and -Lo logs to standard output, where the wait below looks for the banner.
  process_.emplace(
      std::vector<std::string>{"snmpd", "-f", "-r", "-Lo", "-C", "-I", "-smux", "-c",
                               files_->Write("agent.conf", config)},
      base::Environment{{"SNMP_PERSISTENT_DIR", files_->MakeDir("state")}, {"MIBS", ""}});
  if (!process_->WaitForOutput("NET-SNMP version")) {
    throw std::runtime_error("snmpd did not start: " + process_->Stdout() + process_->Stderr());
  }
}

}  // namespace marrowgate::testkit
