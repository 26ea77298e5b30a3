/*
 * Decodes SNMP datagrams and answers them from a table of variables that the test can change while
 * the agent runs. `Serve` takes the lock, logs the request, builds the honest answer and lets
 * `Script`, if set, replace it. Everything a test reads or alters lies in one guarded `State`,
 * reached through `Lock`. The lock is held while `Script` runs, so a script that calls `Lock` or
 * `Count` on the same agent waits for itself for ever.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "snmp/message.h"
#include "snmp/pdu.h"
#include "testkit/ports.h"
#include "testkit/udp_responder.h"

namespace marrowgate::testkit {

/// An agent of versions 1 and 2c that does what a test tells it to. Its users link `snmp`.
/// It starts as a switch: sysUpTime, the sysName "switch" and two interfaces.
class ScriptedAgent {
 public:
  using Datagrams = std::vector<base::Bytes>;

  struct State {
    void Set(const std::string& oid, snmp::Asn1BER type, jzdata::Value value) {
      const auto name = snmp::OID::Literal(oid);
      Bindings[name] = {std::move(value), name, type};
    }

    void SetUpTime(uint32_t ticks) { Set(".1.3.6.1.2.1.1.3.0", snmp::Asn1BER::TimeTicks, ticks); }

    void AddInterface(int index) {
      // The column comes before the index: `cell(10)` for index 2 is .1.3.6.1.2.1.2.2.1.10.2.
      const auto cell = [&](int column) {
        return fmt::format(".1.3.6.1.2.1.2.2.1.{}.{}", column, index);
      };
      Set(cell(2), snmp::Asn1BER::OctetString, Octets(fmt::format("eth{}", index)));
      Set(cell(5), snmp::Asn1BER::Gauge32, 1'000'000'000U);
      Set(cell(10), snmp::Asn1BER::Counter32, 10U);
      Set(cell(16), snmp::Asn1BER::Counter32, 20U);
    }

    std::set<std::string> Communities = {"public"};
    std::map<snmp::OID, snmp::VarBind> Bindings;
    /// Gives what is sent in place of the honest answer; nothing, to lose it.
    std::function<Datagrams(const snmp::Packet& request, snmp::Packet answer)> Script;
    std::vector<snmp::Packet> Requests;
  };

  explicit ScriptedAgent(const std::string& ip = "127.0.0.1", uint16_t port = FreePort())
      : state_(Switch()),
        responder_(ip, port, [this](base::ByteView datagram) { return Serve(datagram); }) {}

  uint16_t Port() const { return responder_.Port(); }
  base::Guarded<State>::Access<State, std::unique_lock<std::mutex>> Lock() { return state_.Lock(); }

  int Count(const std::function<bool(const snmp::Packet&)>& matches) {
    // The temporary guard lives to the end of the full expression, so the list cannot grow during
    // the count.
    return static_cast<int>(std::ranges::count_if(Lock()->Requests, matches));
  }

  static base::Bytes Encode(const snmp::Packet& packet) {
    return snmp::EncodeMessage(packet.Version, packet.Community, snmp::EncodePdu(packet));
  }

 private:
  static jzdata::Value Octets(std::string_view text) {
    return jzdata::Value::FromBytes(base::AsBytes(text));
  }

  static snmp::Packet Answer(const State& state, snmp::Packet packet) {
    // Takes the questions out of the copy, so the request's other fields carry over and the
    // answer's bindings are built in the order asked.
    const snmp::VarBinds asked = std::exchange(packet.VarBinds, {});
    for (const snmp::VarBind& binding : asked) {
      if (packet.Type == snmp::PduType::Get) {
        const auto found = state.Bindings.find(binding.OID);
        packet.VarBinds.push_back(
            found != state.Bindings.end()
                ? found->second
                : snmp::VarBind{{}, binding.OID, snmp::Asn1BER::NoSuchInstance});
        continue;
      }
      // Steps strictly past the name asked for. GetBulk gives up to 10 successors for each name,
      // whatever repetition count the request holds. Past the last variable nothing is added, so
      // the answer may be empty.
      auto next = state.Bindings.upper_bound(binding.OID);
      for (int left = packet.Type == snmp::PduType::GetBulk ? 10 : 1;
           left > 0 && next != state.Bindings.end(); --left) {
        packet.VarBinds.push_back(next++->second);
      }
    }
    packet.Type = snmp::PduType::Response;
    packet.WireErrorIndex = 0;
    return packet;
  }

  static State Switch() {
    State state;
    state.SetUpTime(1000);
    state.Set(".1.3.6.1.2.1.1.5.0", snmp::Asn1BER::OctetString, Octets("switch"));
    for (const int index : {1, 2}) state.AddInterface(index);
    return state;
  }

  Datagrams Serve(base::ByteView datagram) {
    const auto request = snmp::DecodeMessage(datagram).and_then(snmp::NewPacketFrom);
    if (!request) return {};
    const auto state = Lock();
    // Logged before the community is checked, so a test also sees requests that get no answer.
    state->Requests.push_back(*request);
    if (!state->Communities.contains(request->Community)) return {};
    const snmp::Packet answer = Answer(*state, *request);
    return state->Script ? state->Script(*request, answer) : Datagrams{Encode(answer)};
  }

  base::Guarded<State> state_;
  UdpResponder responder_;  // last, so that it stops before the state goes
};

}  // namespace marrowgate::testkit
