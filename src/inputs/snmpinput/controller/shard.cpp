/*
 * Runs an event loop on a thread of its own and keeps the devices assigned to it. Callers on other
 * threads post their work to the loop, so devices_ is touched by the loop's thread alone and needs
 * no lock. Start and Apply post in the order of the calls, and Add and Handle run on the loop.
 */
#include "inputs/snmpinput/controller/shard.h"

#include <boost/asio/post.hpp>

namespace marrowgate::controller {

// The work guard has to exist before the thread starts, or run() could find nothing to do and
// return at once.
Shard::Shard(Services& services)
    : services_(services),
      loop_(services.Options.Results),
      running_(loop_.Io.get_executor()),
      thread_(base::StartThread("snmp-loop", [this](std::stop_token) { loop_.Io.run(); })) {}

Shard::~Shard() {
  // Teardown happens on the loop's own thread. The devices go first, since they use the pinger and
  // the loop, and dropping the guard lets run() return.
  boost::asio::post(loop_.Io, [this] {
    devices_.clear();
    pinger_.Close();
    loop_.Transport.Close();
    loop_.Results.Close();
    running_.reset();
  });
  // Results are drained only after the thread has ended, when no handler can add more.
  thread_.join();
  loop_.Results.Drain();
}

void Shard::Start(definitionstore::DefinitionPtr definition,
                  std::optional<scheduler::DeviceObjectInventory> restored) {
  boost::asio::post(loop_.Io, [=, this] {
    Device& device = Add(definition->Device);
    if (restored) {
      device.Resume(*restored, definition->Device);
    } else {
      services_.Log.Debug(
          "sending startup device auth check",
          {{"device", snmptype::DeviceID{definition->Device.IP, definition->Device.Port}}});
      device.Authenticate(definition->Device);
    }
  });
}

void Shard::Apply(snmptype::ControlSignal signal) {
  boost::asio::post(loop_.Io, [this, signal = std::move(signal)] { Handle(signal); });
}

Device& Shard::Add(const def::Device& definition) {
  const snmptype::DeviceID id{definition.IP, definition.Port};
  // try_emplace leaves an existing entry alone, so without this a device added again would keep
  // its old state. Building in place matters too, as a Device hands out callbacks that hold its
  // address.
  devices_.erase(id);
  return devices_.try_emplace(id, services_, loop_, pinger_, definition).first->second;
}

void Shard::Handle(const snmptype::ControlSignal& signal) {
  using enum snmptype::ControlSignalType;
  const snmptype::DeviceID& id = signal.DeviceID;
  const auto running = devices_.find(id);
  // Handled before the lookup, because a removed device is no longer expected in the definition
  // store.
  if (signal.Type == DeviceRemove) {
    if (running == devices_.end()) return;
    running->second.Forget();
    devices_.erase(running);
    return;
  }

  const definitionstore::DefinitionPtr definition = services_.Options.DefinitionStore.GetDevice(id);
  if (!definition) {
    if (signal.Type == DeviceAdd || signal.Type == DeviceUpdate) {
      services_.AvailabilityLog.Warn("received control signal for unknown device",
                                     {{"deviceID", id}});
    }
    services_.Log.Error("unable to find device details", {{"ip", id.IP}, {"port", id.Port}});
  } else if (signal.Type == DeviceAdd) {
    Add(definition->Device).Authenticate(definition->Device);
  } else if (running == devices_.end()) {
    // A request to rediscover has overtaken the signal that adds the device.
  } else if (signal.Type == DeviceUpdate) {
    running->second.Update(definition->Device);
  } else if (signal.Type == DeviceObjectUpdate || signal.Type == DeviceRediscover) {
    running->second.Rediscover(definition->Device);
  }
}

}  // namespace marrowgate::controller
