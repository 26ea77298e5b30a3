/*
 * Checks at every tick whether a device answers SNMP with any of its possible options, and falls
 * back to a ping if it does not. Options that work are stored and tried first the next time. The
 * checks are coroutines that use the object's members, so after each wait they look at the stop
 * token before touching any of them.
 */
#include "inputs/snmpinput/availability/availability.h"

#include "inputs/snmpinput/definitionstore/definition.h"

namespace marrowgate::availability {
namespace {

using snmptype::Status;

constexpr int kPingCount = 2;
constexpr base::Duration kPingTimeout = std::chrono::seconds(1);

// The round-trip time, if the device takes these options.
boost::asio::awaitable<std::optional<base::Duration>> Auth(eventloop::EventLoop& loop,
                                                           const snmp::ClientOpts& opts,
                                                           const std::stop_token& stop) {
  eventloop::Connection client(loop, opts, stop);
  if (!client.Connect()) co_return std::nullopt;
  const Result<snmp::Packet> answer = co_await client.GetSysUpTime();
  // An answer that carries an SNMP error counts as a refusal.
  if (!answer || answer->Error != snmp::ErrorStatus::NoError) co_return std::nullopt;
  // Counted from the last send, so connecting does not add to it.
  co_return base::Clock::now() - client.LastSentAt();
}

}  // namespace

Availability::Availability(eventloop::EventLoop& loop, icmputils::Pinger& pinger,
                           const def::Device& device, ClientStore clientStore,
                           const logger::Logger& log)
    : loop_(loop),
      pinger_(pinger),
      device_{device.IP, device.Port},
      clientStore_(std::move(clientStore)),
      log_(log) {
  for (snmp::ClientOpts& opts : definitionstore::BuildClientOpts(device))
    candidates_.push_back(std::make_shared<const snmp::ClientOpts>(std::move(opts)));
  eventloop::Spawn(loop.Io, Run(base::Seconds(device.PollInterval), checks_.Token()));
}

eventloop::Task Availability::Run(base::Duration interval, std::stop_token stop) {
  if (stop.stop_requested()) co_return;
  eventloop::Ticks ticks(loop_.Io, interval, stop);
  while (co_await ticks.Next()) co_await CheckAndReportAvailability(stop);
}

eventloop::Task Availability::CheckAndReportAvailability(std::stop_token stop) {
  // Waiting for room before the check, not after it, keeps the result from going stale while the
  // queue is full.
  if (loop_.Results.Full()) {
    co_await loop_.Results.Room();
    if (stop.stop_requested()) co_return;
  }

  std::vector<eventloop::ClientOptsPtr> trials = candidates_;
  // With B stored and candidates A, B and C, the order is B, A, B, C. The copied pointers keep the
  // options alive even if the store changes during a check.
  if (auto stored = clientStore_.Get()) trials.insert(trials.begin(), std::move(stored));
  for (const eventloop::ClientOptsPtr& opts : trials) {
    const std::optional<base::Duration> latency = co_await Auth(loop_, *opts, stop);
    if (stop.stop_requested()) co_return;
    if (!latency) continue;
    // Stored on every success, even if the options are the same as before.
    clientStore_.Set(opts);
    co_return Report(Status::Up, *latency);
  }

  auto ping = pinger_.Ping(device_.IP, kPingCount, kPingTimeout);
  const auto roundTrip = co_await std::move(ping);
  if (!stop.stop_requested()) ReportPing(roundTrip);
}

// A failure means that the ping could not be carried out, an empty result that no reply came. Both
// report the device as down, but only the first is logged as an error.
void Availability::ReportPing(const Result<std::optional<base::Duration>>& roundTrip) {
  if (!roundTrip) {
    log_.Error(
        "error trying to ping device. Skipping availability check. Default device status to "
        "'down'.",
        {{"target", device_.IP}, {"error", roundTrip.error()}});
    Report(Status::Down);
  } else if (*roundTrip) {
    log_.Warn(
        "cannot authenticate via SNMP, but ICMP ping is successful. Setting status to 'degraded'.",
        {{"target", device_.IP}});
    Report(Status::Degraded, **roundTrip);
  } else {
    log_.Warn("cannot authenticate via SNMP and cannot ping device. Setting status to 'down'.",
              {{"target", device_.IP}});
    Report(Status::Down);
  }
}

// When the device is down, the latency is left at zero.
void Availability::Report(Status status, base::Duration latency) {
  loop_.Results.Put(
      {.DeviceID = device_, .DeviceStatus = status, .Latency = latency, .Time = base::Now()});
}

}  // namespace marrowgate::availability
