#pragma once

#include <functional>
#include <vector>

#include "inputs/snmpinput/eventloop/connection.h"
#include "inputs/snmpinput/icmputils/pinger.h"
#include "snmp/def/device.h"

namespace marrowgate::availability {

/// The options that last worked for a device, which its owner keeps.
struct ClientStore {
  std::function<eventloop::ClientOptsPtr()> Get;      ///< null if there are none
  std::function<void(eventloop::ClientOptsPtr)> Set;  ///< after every check that SNMP answers
};

/// Reports once every poll interval, until it is destroyed, whether one device answers SNMP, only
/// ICMP, or nothing. The checks do not queue behind the device's polls.
class Availability {
 public:
  /// The loop, the pinger and the logger must outlive it.
  Availability(eventloop::EventLoop& loop, icmputils::Pinger& pinger, const def::Device& device,
               ClientStore clientStore, const logger::Logger& log);

 private:
  eventloop::Task Run(base::Duration interval, std::stop_token stop);
  eventloop::Task CheckAndReportAvailability(std::stop_token stop);
  void ReportPing(const Result<std::optional<base::Duration>>& roundTrip);
  void Report(snmptype::Status status, base::Duration latency = {});

  eventloop::EventLoop& loop_;
  icmputils::Pinger& pinger_;
  const snmptype::DeviceID device_;
  std::vector<eventloop::ClientOptsPtr> candidates_;
  const ClientStore clientStore_;
  const logger::Logger& log_;
  eventloop::Scope checks_;
};

}  // namespace marrowgate::availability
