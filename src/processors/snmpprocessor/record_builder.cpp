/*
 * Builds a telemetry record from the result of one SNMP get. ProcessSnmpOperationGetResult sets
 * the device, starts an empty record, and adds the fixed tags, then the index components and the
 * bindings as the object's plan directs. Values pass through Add, which translates them and queues
 * those that need enriching; enrichment and bandwidth utilization follow once all fields are in
 * place. The plans, the device and the entity text are kept between calls as shared state without
 * a lock here, so one builder serves one call at a time.
 */
#include "processors/snmpprocessor/record_builder.h"

#include "processors/snmpprocessor/enrichers.h"
#include "processors/snmpprocessor/numbers.h"
#include "translate/translate.h"

namespace marrowgate::snmpprocessor {
namespace {

using jzdata::Value;
using snmptype::SnmpOpGetResult;

constexpr bool kTag = true;

/// Whether translators take the value of `binding` in another form than the one received.
bool NeedsNormalising(const snmp::VarBind& binding) {
  const auto type = static_cast<uint8_t>(binding.Type);
  return type < 1 || type > 127 || binding.Value.GetKind() == Value::Kind::Float32 ||
         (binding.Type == snmp::Asn1BER::IPAddress && binding.Value.AsText());
}

/// That form. Null writes no field.
Value Normalised(const snmp::VarBind& binding) {
  const auto type = static_cast<uint8_t>(binding.Type);
  // Null for a plain value too, such as an integer, so this is only for bindings that
  // NeedsNormalising picks out.
  if (type < 1 || type > 127) return Value();
  if (const auto number = binding.Value.AsFloat32()) return double{*number};
  const auto text = binding.Value.AsText();
  const auto address = text ? base::IPAddress::Parse(*text) : std::nullopt;
  return address ? Value(address->Unmapped()) : Value();
}

}  // namespace

RecordBuilder::RecordBuilder(const jzdata::Options& options, Components& components)
    : options_(options),
      components_(components),
      hostName_(options.Collector.HostName),
      hostAddress_(options.Collector.IPAddr) {}

Result<jzdata::Record> RecordBuilder::ProcessSnmpOperationGetResult(const SnmpOpGetResult& result) {
  // Comes first because AddFixed relies on device_ and on the entity prefix.
  if (!SetDevice(result.DeviceID.IP)) return Fail("invalid IP address");

  // A result without an instance still gives a record, with the fixed fields only.
  const ObjectPlan* plan = result.Instance ? &PlanFor(result.Instance->Object()) : nullptr;
  StartRecord(plan);
  AddFixed(result);
  if (plan) {
    AddIndex(result, *plan);
    AddBindings(result, *plan);
  }
  if (options_.Enrich.Enable) EnrichRecord(decoded_, components_, options_);
  // Reads the object name, entity and timestamp set by AddFixed and the counters set from the
  // bindings, so it has to follow them.
  ProcessBandwidthUtilization(decoded_.Record, components_.CounterRate);
  return std::move(decoded_.Record);
}

const ObjectPlan& RecordBuilder::PlanFor(const snmptype::PolledObjectPtr& object) {
  // An expired entry belongs to an earlier object at the same address.
  const auto kept = plans_.find(object.get());
  if (kept != plans_.end() && !kept->second.Object.expired()) return kept->second.Plan;

  // An expired entry must be erased before the emplace below, which would otherwise keep the old
  // plan under this address. Sweeping only once the map has doubled keeps the cost per new plan
  // low: with 100 live plans left, the next sweep by size comes at 200.
  if (kept != plans_.end() || plans_.size() >= sweepAt_) {
    std::erase_if(plans_, [](const auto& entry) { return entry.second.Object.expired(); });
    sweepAt_ = 2 * plans_.size();
  }
  KeptPlan fresh{object, ObjectPlan(*object, components_.SnmpEnum)};
  return plans_.emplace(object.get(), std::move(fresh)).first->second.Plan;
}

bool RecordBuilder::SetDevice(const std::string& ip) {
  // Successive results of one device skip the parsing and formatting. An address that does not
  // parse leaves the previous device in place.
  if (device_ && device_->IP == ip) return true;
  const auto address = base::IPAddress::Parse(ip);
  if (!address) return false;
  device_ = {ip, address->Unmapped()};
  entity_.Clear();
  entity_.Commit(device_->Address.Format(entity_.Reserve(base::IPAddress::kMaxTextSize)));
  entity_.Append('_');
  // Marks where the device's part of the entity ends, so that AddFixed can cut back to it and
  // append the next object and index.
  device_->EntityPrefix = entity_.Size();
  return true;
}

void RecordBuilder::StartRecord(const ObjectPlan* plan) {
  constexpr size_t kFixedTags = 12;
  constexpr size_t kFixedMeasurements = 4;
  const size_t tags = kFixedTags + (plan ? plan->Tags : 0);
  decoded_.IEs.clear();
  decoded_.Record = jzdata::Record(jzdata::RecordType::Telemetry, base::AppType::Snmp);
  decoded_.Record.RevFields.Reserve(tags);
  // The outputs move the tags in with the measurements.
  decoded_.Record.Fields.Reserve(kFixedMeasurements + (plan ? plan->Measurements : 0) + tags);
}

void RecordBuilder::AddFixed(const SnmpOpGetResult& result) {
  const base::IPAddress& address = device_->Address;
  std::string_view object;
  std::string_view index;
  if (result.Instance) {
    object = result.Instance->Object()->ObjectDefName;
    index = result.Instance->Index();
  }
  entity_.Truncate(device_->EntityPrefix);
  entity_.Append(object);
  entity_.Append(index);
  // After the append on purpose: the entity keeps the leading dot, the index tag does not.
  if (index.starts_with('.')) index.remove_prefix(1);

  jzdata::RecordFields& tags = decoded_.Record.RevFields;
  tags.Set("collector.host.name"_field, hostName_);
  tags.Set("collector.ip.addr"_field, hostAddress_);
  Add({"system"_field, address, kTag, translator::kIpAddrNoVersion, kEnrichIpAddr});
  if (const std::string_view state = String(result.DeviceStatus); !state.empty()) {
    tags.Set("system.avail.state.name"_field, Value::Static(state));
  }
  tags.Set("snmp.l4.port.id"_field, result.DeviceID.Port);
  tags.Set("snmp.object.entity"_field, entity_.View());
  tags.Set("snmp.object.name"_field, object);
  tags.Set("snmp.object.index"_field, index);
  decoded_.Record.Fields.Set("record.collect.timestamp"_field,
                             static_cast<uint64_t>(base::UnixMillis(result.Time)));
  // A latency of zero writes no field; any other loses its fraction of a millisecond.
  if (result.Latency != base::Duration::zero()) {
    const int64_t millis = result.Latency / std::chrono::milliseconds(1);
    Add({"rndtrip.latency"_field, millis, kTag, translator::kTicksMilliSec});
  }
}

void RecordBuilder::AddIndex(const SnmpOpGetResult& result, const ObjectPlan& plan) {
  IndexReader reader(result.Instance->IndexParts());
  std::optional<int64_t> policy;
  std::optional<int64_t> objects;
  for (const IndexPlan& component : plan.Index) {
    // Peeked before Next consumes it, and dropped again if the component could not be read, so
    // that no QoS lookup uses a number from a broken index.
    std::optional<int64_t> first = reader.Peek();
    const Value value = reader.Next(component.Type);
    if (value.IsNull()) first.reset();
    if (component.Qos == IndexPlan::QosRole::Policy) policy = first;
    if (component.Qos == IndexPlan::QosRole::Objects) objects = first;
    AddValue(component.Value, value);
  }
  // The policy index alone is enough to look up the interface name; the policy details need the
  // objects index as well.
  if (!policy) return;
  Add({.Value = ToValue({result.DeviceID, *policy}), .Enrich = kEnrichCiscoQosIfName});
  if (!objects) return;
  Add({.Value = ToValue({result.DeviceID, *policy, *objects}), .Enrich = kEnrichCiscoQosPolicy});
}

void RecordBuilder::AddBindings(const SnmpOpGetResult& result, const ObjectPlan& plan) {
  const snmptype::OIDInventory& instance = *result.Instance;
  const snmptype::PolledAttribute* first = instance.Object()->Attributes.data();
  const IndexKey index(instance.EncodedIndex());
  // Agents answer in the order asked, so the binding's position is tried first.
  const size_t keyed = index.Usable() ? plan.Columns.size() : 0;
  for (size_t position = 0; const snmp::VarBind& binding : result.VarBinds) {
    size_t at = position++;
    if (at >= keyed || !plan.Columns[at].Matches(binding.OID.Encoded(), index)) [[unlikely]] {
      // If an agent leaves out the second of three attributes, the third arrives at position 1,
      // fails the comparison there, and is found here as attribute 2. A binding that belongs to no
      // attribute is skipped.
      const snmptype::PolledAttribute* attribute = instance.Find(binding.OID, at);
      if (!attribute) continue;
      at = attribute - first;
    }
    const ValuePlan& value = plan.Attributes[at];
    if (NeedsNormalising(binding)) [[unlikely]] {
      AddValue(value, Normalised(binding));
    } else {
      AddValue(value, binding.Value);
    }
  }
}

void RecordBuilder::AddTranslated(const ValuePlan& plan, const Value& value) {
  if (plan.Expansion != Expansion::None) return AddEnumeration(plan, value);
  Add({plan.Name, value, plan.Rev, plan.Translate, plan.Enrich});
}

void RecordBuilder::AddEnumeration(const ValuePlan& plan, Value value) {
  Value label;
  if (plan.Expansion == Expansion::Oid) {
    const auto oid = value.AsText();
    // A value of the wrong kind, or an empty one that the plan skips, writes neither identifier
    // nor label; the other two branches do likewise.
    if (!oid || (plan.SkipsZero && oid->empty())) return;
    if (const auto name = components_.SnmpEnum.FetchOid(*oid); !name.empty()) label = name;
  } else if (plan.Expansion == Expansion::Bitmap) {
    const auto bytes = value.AsBytes();
    // More than eight bytes are refused here because NumberOf would turn them into 0, like a
    // bitmap with no bit set. The bytes 1 and 2 become 258.
    const auto bits = bytes && bytes->size() > 8 ? std::nullopt : NumberOf(value);
    if (!bits || (plan.SkipsZero && *bits == 0)) return;
    value = *bits;
    label = FetchBitmap(*plan.Bitmap, *bits);
  } else {
    const auto number = IntegerOf(value);
    if (!number || (plan.SkipsZero && *number == 0)) return;
    // The cast back restores the sign, so -1 is looked up as -1.
    label = FetchInteger(*plan.Integer, static_cast<int64_t>(*number));
  }
  Add({plan.Name, std::move(value), plan.Rev, plan.Translate});
  // A value without a known name keeps its identifier and merely lacks the label.
  if (!label.IsNull()) decoded_.Record.Assign(plan.Label, std::move(label), plan.Rev);
}

void RecordBuilder::Add(jzdata::RawIE&& ie) {
  translate::TranslateElement(ie, decoded_.Record, options_.Translate);
  // Queued after translation, since the move empties the element; the enrichers run later, when
  // the other fields they read exist.
  if (ie.Enrich > kEnrichNone) decoded_.IEs.push_back(std::move(ie));
}

}  // namespace marrowgate::snmpprocessor
