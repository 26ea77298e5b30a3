#pragma once

#include <cstdint>

namespace marrowgate::snmpprocessor {

/// The translators that the processor chooses itself. All others come from the definitions.
namespace translator {
inline constexpr uint32_t kSkip = 0;
inline constexpr uint32_t kCopy = 1;
inline constexpr uint32_t kIpAddrNoVersion = 324;
inline constexpr uint32_t kSnmpEnumID = 589;
inline constexpr uint32_t kTicksMilliSec = 973;
}  // namespace translator

/// The values of `RawIE::Enrich` on this road. Flows have another numbering.
enum EnrichCode : uint32_t {
  kEnrichSkip,
  kEnrichNone,
  kEnrichCiscoQosPolicy,
  kEnrichCiscoQosIfName,
  kEnrichIpAddr,
  kEnrichSflowHostCpu,
  kEnrichRttTargetAddress,
  kEnrichRttTicks,
  kEnrichRttTicksWithHigh,
};

}  // namespace marrowgate::snmpprocessor
