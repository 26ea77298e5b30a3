/*
 * Polls an exporter for one row of its interface tables and turns the cells into attributes. Fetch
 * first asks OptsFor how to reach the exporter, either from the access file or from the global
 * options with a probed community, and then requests six columns at once. Failures are logged and
 * give empty attributes, so the caller can still merge its other sources.
 */
#include "enrich/enrichnetif/snmp_source.h"

#include <limits>

#include "base/text.h"
#include "netenum/netenum.h"
#include "snmp/snmpclient/blocking_client.h"

namespace marrowgate::enrichnetif {
namespace {

using jzdata::Value;
using snmp::Asn1BER;

// The values index kColumns and also the cells of the answer, as the request lists the columns in
// that order. Change both together.
enum Column : uint8_t { kDescr, kType, kSpeed, kName, kHighSpeed, kAlias };

constexpr std::string_view kColumns[] = {".1.3.6.1.2.1.2.2.1.2",     ".1.3.6.1.2.1.2.2.1.3",
                                         ".1.3.6.1.2.1.2.2.1.5",     ".1.3.6.1.2.1.31.1.1.1.1",
                                         ".1.3.6.1.2.1.31.1.1.1.15", ".1.3.6.1.2.1.31.1.1.1.18"};

Result<snmp::Packet> Get(const snmp::ClientOpts& opts, const snmp::BindingList& oids) {
  // To the client an empty name means none, but here only "noauth" and "nopriv" may lower the
  // level.
  const snmp::V3Credential& user = opts.V3Credential;
  if (opts.Version == snmp::Version::V3 &&
      (user.AuthenticationProtocol.empty() || user.PrivacyProtocol.empty())) {
    return Fail("the name of the authentication or privacy protocol is empty");
  }
  snmpclient::BlockingClient client(opts);
  RETURN_IF_ERROR(client.Connect());
  return client.Get(oids);
}

enrich::Attributes AttributesIn(const snmp::VarBinds& row) {
  // A cell that is absent or of another type becomes a null value, so a short row or a missing
  // column merely leaves its attribute out.
  const auto cell = [&](Column column, Asn1BER type) {
    return column < row.size() && row[column].Type == type ? row[column].Value : Value();
  };
  enrich::Attributes attributes;
  const auto setText = [&](jzdata::FieldName name, const Value& octets) {
    const auto bytes = octets.AsBytes();
    if (bytes && !bytes->empty()) attributes.Set(name, base::AsText(*bytes));
  };

  const Value name = cell(kName, Asn1BER::OctetString);
  const Value descr = cell(kDescr, Asn1BER::OctetString);
  // Only a missing name falls back to the description; a name that is present but empty sets none.
  setText("name"_field, name.IsNull() ? descr : name);
  setText("descr"_field, descr);
  setText("alias"_field, cell(kAlias, Asn1BER::OctetString));

  if (const auto type = cell(kType, Asn1BER::Integer).AsInt(); type > 0) {
    const auto known = netenum::IanaIfTypeName(*type);
    attributes.Set("type.id"_field, static_cast<uint64_t>(*type));
    attributes.Set("type.name"_field,
                   known ? Value::Static(*known) : Value(fmt::format("unknown ({})", *type)));
  }

  // The plain speed is a 32-bit count of bits per second and stays at its maximum for faster
  // links. The high speed, in megabits, is therefore preferred: 10000 gives 10,000,000,000. The
  // product cannot overflow, as a 32-bit gauge times a million fits in 64 bits.
  constexpr uint64_t kSaturated = std::numeric_limits<uint32_t>::max();
  if (const auto megabits = cell(kHighSpeed, Asn1BER::Gauge32).AsUint(); megabits > 0U) {
    attributes.Set("bandwidth.bw"_field, *megabits * 1'000'000);
  } else if (const auto bits = cell(kSpeed, Asn1BER::Gauge32).AsUint();
             bits > 0U && bits < kSaturated) {
    attributes.Set("bandwidth.bw"_field, *bits);
  }
  return attributes;
}

}  // namespace

Result<> Snmp::Open(const logger::Logger& log, const SnmpOptions& options) {
  // With an access file the global options and communities are not even filled in, since OptsFor
  // then asks the file alone.
  if (options.Access.Enabled) {
    RETURN_IF_ERROR(access_.emplace().Open(log, options.Access));
    log.Info(
        fmt::format("SNMP Enricher: using {} to determine how interface details should be polled.",
                    options.Access.Path));
    return {};
  }
  global_ = RequestOpts(options);
  for (const std::string_view community : base::Split(options.Communities, ',')) {
    communities_.emplace_back(base::Trim(community));
  }
  return {};
}

enrich::Attributes Snmp::Fetch(const Index& index) {
  // Index 0 is answered without any traffic, not even a community probe.
  if (index.IfIndex == 0) return {};
  const std::optional<snmp::ClientOpts> opts = OptsFor(index.IP.String());
  if (!opts) return {};
  snmp::OIDs oids;
  for (const std::string_view column : kColumns)
    oids.push_back(snmp::OID::Literal(column).WithArc(index.IfIndex));
  const Result<snmp::Packet> answer = Get(*opts, snmp::BindingList(oids));
  if (answer) return AttributesIn(answer->VarBinds);
  // Names the address that was polled, which an access entry may set apart from the exporter's
  // own.
  logger::Global().Warn(
      fmt::format("SNMP Enricher: fetching attributes failed for {} ifIndex {} - {}", opts->Target,
                  index.IfIndex, answer.error()));
  return {};
}

std::optional<snmp::ClientOpts> Snmp::OptsFor(const std::string& ip) {
  if (access_) return access_->Fetch(ip);
  snmp::ClientOpts opts = global_;
  opts.Target = ip;
  // Version 3 identifies a user, so there is no community to probe for.
  if (opts.Version == snmp::Version::V3) return opts;
  std::optional<std::string> community = FetchCommunity(opts);
  if (!community) {
    logger::Global().Warn("SNMP Enricher: found no valid community string for " + ip);
    return {};
  }
  opts.Community = std::move(*community);
  return opts;
}

// The first community that is answered at all stays the exporter's for good.
std::optional<std::string> Snmp::FetchCommunity(snmp::ClientOpts opts) {
  // The read lock ends with this statement. It must not be held during the probes, which may wait
  // for timeouts, nor at the write lock below.
  if (const auto known = communityByExporter_.Read(); known->contains(opts.Target))
    return known->at(opts.Target);
  const snmp::BindingList sysUpTime = {snmp::OID::Literal(".1.3.6.1.2.1.1.3.0")};
  for (const std::string& community : communities_) {
    opts.Community = community;
    if (!Get(opts, sysUpTime)) continue;
    communityByExporter_.Lock()->insert_or_assign(opts.Target, community);
    return community;
  }
  // A failure is not remembered, so the next uncached interface of this exporter goes through all
  // communities again.
  return {};
}

}  // namespace marrowgate::enrichnetif
