#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/ip_address.h"
#include "snmp/snmpclient/blocking_client.h"

// Questions about a device, for a connected client.
namespace marrowgate::snmpclient {

/// Either may be empty.
struct Identity {
  std::string SysName;
  std::string SysObjectID;
};

Result<Identity> Auth(BlockingClient& client);

/// Whether the device forwards IP packets.
Result<bool> IsRouter(BlockingClient& client);

/// The indexes of its software-loopback interfaces.
Result<std::vector<int64_t>> GetLoopbackInterfaces(BlockingClient& client);

using AddressesByInterface = std::map<int64_t, std::vector<base::IPAddress>>;

/// From ipAddressTable, less its zoned addresses, or else from the older ipAddrTable.
Result<AddressesByInterface> GetInterfaceIPAddresses(BlockingClient& client);

}  // namespace marrowgate::snmpclient
