// Links: snmpprocessor def
//
// What it costs to turn the 31 bindings of an interface into a record, against encoding that
// record, and how that work spreads over 8 workers.

#include "jzdata/json_encoder.h"
#include "measure.h"
#include "processors/snmpprocessor/record_builder.h"
#include "snmp/def/syntax.h"

namespace marrowgate::bench {
namespace {

using jzdata::Value;
using snmp::Asn1BER;
using snmptype::SnmpOpGetResult;

constexpr int kWorkers = 8;

// Syntax must be a name that LookupSyntax knows, as InterfaceTable dereferences the result.
struct Column {
  std::string Name;
  std::string_view Syntax;
  Asn1BER Type;
  Value Answer;
  bool Tag = false;
};

std::vector<Column> InterfaceColumns() {
  const auto octets = [](std::string_view text) { return Value::FromBytes(base::AsBytes(text)); };
  std::vector<Column> columns = {
      {"netif.descr", "DisplayString", Asn1BER::OctetString, octets("GigabitEthernet1/0/17"), true},
      {"netif.name", "DisplayString", Asn1BER::OctetString, octets("Gi1/0/17"), true},
      {"netif.alias", "DisplayString", Asn1BER::OctetString, octets("uplink"), true},
      {"netif.mac", "PhysAddress", Asn1BER::OctetString, octets("\x02\x1b\x54\x01\x02\x11"), true},
      {"netif.type", "IANAifType", Asn1BER::Integer, 6, true},
      {"netif.mtu", "Integer32", Asn1BER::Integer, 1500},
      {"netif.state.admin", "EnumInteger", Asn1BER::Integer, 1},
      {"netif.state.oper", "EnumInteger", Asn1BER::Integer, 1},
      {"netif.state.changed", "TimeStamp", Asn1BER::TimeTicks, 1200U},
      {"netif.bandwidth.bw", "BandwidthMBits", Asn1BER::Gauge32, 1000U},
      {"netif.bytes.in", "Counter64", Asn1BER::Counter64, 123456789012UL},
      {"netif.bytes.out", "Counter64", Asn1BER::Counter64, 234567890123UL},
  };
  // Twelve columns are spelled out above; 19 counters, kind12 to kind30, bring the row to 31. The
  // size before each insertion gives both name and value, so kind12 holds 12 * 123457 = 1,481,484.
  while (columns.size() < 31) {
    columns.push_back({fmt::format("netif.packets.kind{}", columns.size()), "Counter32",
                       Asn1BER::Counter32, columns.size() * 123457});
  }
  return columns;
}

snmptype::PolledObjectPtr InterfaceTable(const std::vector<Column>& columns) {
  snmptype::PolledObject object{
      "IF-MIB::ifEntry", "", {{"Integer", "", "netif", "InterfaceIndex"}}};
  for (const Column& column : columns) {
    // The last arc is the column's position, from 1 to 31, read before the insertion. PollOf
    // relies on this order.
    object.Attributes.push_back(
        {snmp::OID::Literal(".1.3.6.1.2.1.2.2.1").WithArc(object.Attributes.size() + 1),
         {column.Name, *def::LookupSyntax(column.Syntax), column.Tag}});
  }
  return std::make_shared<const snmptype::PolledObject>(std::move(object));
}

/// One poll of a switch with 48 ports.
std::vector<SnmpOpGetResult> PollOf(int device, const snmptype::PolledObjectPtr& table) {
  // Must be the columns that the table was built from, in the same order, as answers are matched
  // to OIDs by position alone.
  const std::vector<Column> columns = InterfaceColumns();
  std::vector<SnmpOpGetResult> rows;
  for (int port = 1; port <= 48; ++port) {
    SnmpOpGetResult& row = rows.emplace_back();
    row.DeviceID = {fmt::format("10.20.30.{}", device), 161};
    row.Time = base::Now();
    // Each port is a table instance of its own: port 7 gets the index .7, and all 48 rows are made
    // from the one table.
    row.Instance = snmptype::OIDInventory::Make(table, fmt::format(".{}", port)).value();
    for (size_t i = 0; const snmp::OID& oid : row.Instance->OIDs().ToOIDs()) {
      row.VarBinds.push_back({columns[i].Answer, oid, columns[i].Type});
      ++i;
    }
  }
  return rows;
}

void Run() {
  jzdata::Options options = jzdata::NewSnmpDataOptions(jzdata::ProcessorConf::Defaults());
  options.Snmp->EnumEnabled = false;
  metrics::Provider metrics("talvenor", "bench");
  const ciscoqoscache::CiscoQosCache qos;
  // Shared by the builder below and by those of all workers, so the scaling figure includes what
  // sharing them costs.
  const auto components = snmpprocessor::NewCachedComponents(options, metrics, qos).value();
  const auto table = InterfaceTable(InterfaceColumns());
  std::vector<std::vector<SnmpOpGetResult>> polls;
  // One device for each worker, so no two workers read the same rows.
  for (int device = 1; device <= kWorkers; ++device) polls.push_back(PollOf(device, table));

  snmpprocessor::RecordBuilder builder(options, *components);
  size_t next = 0;
  // Cycles through the 48 ports of the first device, so successive calls do not repeat one row.
  const double making = NanosPerCall(
      20000, [&] { Keep(builder.ProcessSnmpOperationGetResult(polls[0][next++ % 48])); });

  // The record to encode comes from the builder itself, with its tags merged so that the JSON
  // covers them as well.
  jzdata::Record record = builder.ProcessSnmpOperationGetResult(polls[0][0]).value();
  record.MergeTags();
  jzdata::JsonEncoder encoder;
  base::Buffer json;
  const double encoding = NanosPerCall(20000, [&] {
    json.Clear();
    Keep(encoder.AppendFlat(json, record.Fields));
  });

  // Each worker builds its own RecordBuilder inside the measured time, a cost spread over 1000
  // rounds of 48 rows. Perfect spreading would give 8; the goal is 5.
  const double scaling = Scaling(kWorkers, [&](int worker) {
    snmpprocessor::RecordBuilder own(options, *components);
    for (int round = 0; round < 1000; ++round) {
      for (const SnmpOpGetResult& row : polls[worker]) Keep(own.ProcessSnmpOperationGetResult(row));
    }
  });

  // What the machine gives work that shares nothing: on a shared host a lone thread may run at a
  // higher clock than eight do.
  const double ceiling = Scaling(kWorkers, [&](int) {
    // Each thread has an encoder and a buffer of its own and only reads the shared record.
    jzdata::JsonEncoder own;
    base::Buffer text;
    for (int round = 0; round < 100000; ++round) {
      text.Clear();
      Keep(own.AppendFlat(text, record.Fields));
    }
  });

  Report("31 bindings to a record", making);
  Report(fmt::format("its {} fields to flat JSON", record.Fields.Size()), encoding);
  ReportAtMost("making a record / encoding it", making / encoding, 2);
  ReportAtLeast("8 workers / 1 worker", scaling, 5);
  // The empty unit replaces the default ns, as the figure is a ratio.
  Report("the same, encoding records, which shares nothing", ceiling, "");
}

}  // namespace
}  // namespace marrowgate::bench

int main() { marrowgate::bench::Run(); }
