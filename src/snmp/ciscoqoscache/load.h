#pragma once

#include "snmp/ciscoqoscache/cisco_qos_cache.h"
#include "snmp/snmpclient/client.h"

// Apart from the cache, so that those who only read it need not compile Asio.
namespace marrowgate::ciscoqoscache {

/// Walks a device's QoS tables and interface names through a connected client, and replaces its
/// entries in the cache. A failure leaves the former entries.
snmpclient::Client::Awaitable<> Load(CiscoQosCache& cache, snmptype::DeviceID device,
                                     snmpclient::Client& client);

}  // namespace marrowgate::ciscoqoscache
