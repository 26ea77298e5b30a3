/*
 * Translates NetFlow header values, port speeds and the elements of AWS and Azure flow logs. Some
 * functions write below the element's own name, while the cloud ones also fill shared "flow"
 * fields that describe the export as a whole. The Azure enumerations go through one helper that
 * picks a word by index, and the Azure times through another that counts units since the epoch.
 */
#include "translate/flow_exports.h"

#include <span>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

constexpr std::string_view kAzureDirections[] = {"Ingress", "Egress"};
constexpr std::string_view kAzureStates[] = {"begin", "continuing", "end", "deny"};
constexpr std::string_view kAzureEncryptions[] = {
    "encrypted",          "unencrypted",  "hardware_not_supported",
    "software_not_ready", "not_accepted", "not_supported",
    "local_dest",         "fallback"};

template <typename Enumeration>
void AssignAzureWord(Element& e, std::optional<Enumeration> value, std::string_view type,
                     std::span<const std::string_view> words) {
  if (!value) return;
  const auto number = static_cast<int64_t>(*value);
  // Both bounds are checked before the number serves as an index, since it may be negative.
  // Direction 1 gives "Egress", and -1 gives "FlowDirection(-1)".
  const bool known = number >= 0 && number < std::ssize(words);
  e.Set(known ? Value::Static(words[number]) : fmt::format("{}({})", type, number));
}

void AssignTimestamp(Element& e, FieldName name) {
  const auto time = e.Raw().AsTime();
  // A time before the epoch is left out, as its negative count would wrap in the unsigned cast
  // below.
  if (!time || *time < base::Time()) return;
  // The division drops the remainder: 1542110405500 ms at a precision of 1 s becomes 1542110405.
  e.Set(name, static_cast<uint64_t>(time->time_since_epoch() / e.Options.TimestampPrecision));
}

}  // namespace

void netflowVersion(Element& e, uint64_t version) {
  e.Set("type", "netflow");
  e.Set("version.ver", version);
  e.Set("version.name", fmt::format("Netflow v{}", version));
}

void netflowSampleInterval(Element& e, uint64_t word) {
  // The low 14 bits are the interval and the two above them the algorithm: 0x4064 is algorithm 1
  // with an interval of 100.
  e.Set("interval.packets", word & 0x3FFF);
  e.SetEnum(netenum::IanaIpfixSamplingAlgorithmName, "algo.id", "algo.name", word >> 14);
}

void ifaMetadataPortSpeed(Element& e, uint64_t code) {
  const auto bandwidth = netenum::IetfIfaMetadataPortSpeedBw(code);
  // A code without a known bandwidth still writes "bw", as a signed 0.
  e.Set("bw", bandwidth ? Value(*bandwidth) : Value(0));
  e.SetKey("speed", code);
}

void awsAccountID(Element& e) {
  e.Set(e.Raw());
  e.Set("flow.export.host.name"_field, e.Raw());
}

void awsVpcVersion(Element& e, uint64_t version) {
  e.Set("flow.export.version.ver"_field, version);
  e.Set("flow.export.version.name"_field, fmt::format("AWS VPC Flow Log v{}", version));
  e.Set("flow.export.type"_field, "aws_vpc_flow_log");
}

void azureExportTime(Element& e) { AssignTimestamp(e, e.IE.Name); }

void azureStartTime(Element& e) {
  AssignTimestamp(e, e.IE.Name);
  AssignTimestamp(e, "flow.collect.timestamp"_field);
}

void azureMacAddress(Element& e, std::string_view digits) {
  if (digits.size() < 12) return;
  std::string address = base::ToLower(digits.substr(0, 12));
  // Each colon shifts the rest by one, hence the step of 3. The size grows from 12 to 17 on the
  // way, and the loop stops when the position reaches 17.
  for (size_t at = 2; at < address.size(); at += 3) address.insert(at, 1, ':');
  e.Set("addr", address);
}

void azureTargetResourceId(Element& e) {
  e.Set(e.Raw());
  if (const auto path = e.Raw().AsText()) {
    e.Set("flow.export.host.name"_field, path->substr(path->rfind('/') + 1));  // npos + 1 is 0
  }
}

void azureFlowDirection(Element& e) {
  AssignAzureWord(e, e.Raw().AsFlowDirection(), "FlowDirection", kAzureDirections);
}

void azureFlowState(Element& e) {
  AssignAzureWord(e, e.Raw().AsFlowState(), "FlowState", kAzureStates);
}

void azureFlowEncryption(Element& e) {
  AssignAzureWord(e, e.Raw().AsFlowEncryption(), "FlowEncryption", kAzureEncryptions);
}

}  // namespace marrowgate::translate
