/*
 * Compares the tracked bindings of an answer with the values stored for the same OIDs, where a
 * first sight is only stored and a later one either fires or replaces the stored value.
 */
#include "inputs/snmpinput/poller/rediscovery_cache.h"

#include <algorithm>
#include <optional>

namespace marrowgate::poller {
namespace {

using snmptype::RediscoveryMethodType;

bool IsTracked(const snmptype::PolledAttribute& attribute) {
  return attribute.RediscoveryMethod != RediscoveryMethodType::None;
}

// The wide type holds signed and unsigned 64-bit values alike, so the two kinds compare without
// wrapping.
std::optional<__int128> AsInteger(const jzdata::Value& value) {
  if (const auto number = value.AsUint()) return *number;
  return value.AsInt();
}

bool Fires(RediscoveryMethodType method, const jzdata::Value& cached, const jzdata::Value& value) {
  if (method == RediscoveryMethodType::OnChange) return value != cached;
  const auto before = AsInteger(cached);
  const auto now = AsInteger(value);
  // A reset is a fall: 7 after 9 fires, 9 after 5 does not. Unless both values are numbers,
  // nothing fires.
  return before && now && *now < *before;
}

}  // namespace

const snmp::VarBind* DeviceRediscoveryCache::Observe(const snmptype::OIDInventory& polled,
                                                     const snmp::VarBinds& answer) {
  const snmptype::PolledObject& object = *polled.Object();
  if (std::ranges::none_of(object.Attributes, IsTracked)) return nullptr;

  auto& values = values_[object.ObjectDefName];
  const snmp::VarBind* fired = nullptr;
  for (size_t position = 0; position < answer.size(); ++position) {
    const snmp::VarBind& binding = answer[position];
    const snmptype::PolledAttribute* const attribute = polled.Find(binding.OID, position);
    if (binding.Value.IsNull() || !attribute || !IsTracked(*attribute)) continue;
    const auto [cached, first] = values.try_emplace(binding.OID, binding.Value);
    if (first) continue;
    if (!Fires(attribute->RediscoveryMethod, cached->second, binding.Value)) {
      cached->second = binding.Value;
    } else if (!fired) {
      // The loop goes on after this, so later bindings of the same answer are still compared and
      // stored.
      fired = &binding;
    }
  }
  return fired;
}

}  // namespace marrowgate::poller
