#pragma once

#include <optional>
#include <string>

#include "base/clock.h"
#include "base/ip_address.h"

namespace marrowgate::hostname {

/// The first name of an address, or nothing for whatever reason. It blocks for at most `timeout`,
/// and any number of threads may call it. Without a name server it asks the hosts file and the
/// system's servers.
std::optional<std::string> LookupAddr(const base::IPAddress& address, const std::string& nameserver,
                                      base::Duration timeout);

}  // namespace marrowgate::hostname
