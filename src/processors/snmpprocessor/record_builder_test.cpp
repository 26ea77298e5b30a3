/*
 * Runs made-up poll results through a RecordBuilder with real components and compares the finished
 * records as text. Poll makes a result out of Columns and an index, Process puts it through the
 * fixture's builder, and Own strips the fields common to the records, so that an expectation shows
 * just what a case adds. A test has one builder, so what it keeps between results (plans, the
 * current device, earlier counters) carries over from one Process call to the next, and some tests
 * depend on that. The last test hands a record straight to EnrichRecord instead.
 */
#include "processors/snmpprocessor/record_builder.h"

#include <random>

#include <gmock/gmock.h>

#include "processors/snmpprocessor/enrichers.h"
#include "snmp/def/syntax.h"
#include "testkit/fields_text.h"
#include "testkit/paths.h"
#include "testkit/results.h"

namespace marrowgate::snmpprocessor {
namespace {

using namespace std::chrono_literals;
using jzdata::Value;
using snmp::Asn1BER;
using snmptype::SnmpOpGetResult;
using testkit::FieldsText;
using testkit::Must;

/// An attribute, and what the device answers for it. The n-th has the OID .1.3.n, or another base.
struct Column {
  std::string Name;
  std::string Syntax;
  Value Answer;
  // NoSuchInstance and Null stand for a device without an answer, and then no field may come of
  // the column, whatever Answer holds.
  Asn1BER Type = Asn1BER::Integer;
  // True puts the field into RevFields, false into Fields.
  bool Tag = false;
};

// The digits must be valid hex, as the decoded result is dereferenced unchecked. The value holds
// raw bytes, so "01" is the single byte 1 and not two characters.
Value Hex(std::string_view digits) { return Value::FromBytes(*base::DecodeHex(digits)); }

// Builds the object and its bindings together, so that they match unless a test changes them. With
// the default base and index, the second column is .1.3.2 and its binding .1.3.2.5. Each call
// makes a new PolledObject, and so a new plan in the builder, which looks plans up by the object's
// address.
SnmpOpGetResult Poll(const std::vector<Column>& columns, const std::string& index = ".5",
                     std::vector<def::ObjectIndex> indexDef = {}, std::string name = "M::e",
                     std::string_view base = ".1.3") {
  SnmpOpGetResult result{.DeviceID = {"192.0.2.1", 161}, .Time = base::Time(1000ms)};
  snmptype::PolledObject object{std::move(name), "", std::move(indexDef)};
  for (const Column& column : columns) {
    // The arc is taken before the attribute is pushed, hence the 1 added to the size: columns
    // count from 1.
    const snmp::OID oid = snmp::OID::Literal(base).WithArc(object.Attributes.size() + 1);
    object.Attributes.push_back(
        {oid, {column.Name, def::LookupSyntax(column.Syntax).value(), column.Tag}});
    result.VarBinds.push_back({column.Answer, Must(oid.WithIndex(index)), column.Type});
  }
  // The object is moved from here, so this has to come after the loop that fills its attributes.
  result.Instance = Must(snmptype::OIDInventory::Make(
      std::make_shared<const snmptype::PolledObject>(std::move(object)), index));
  return result;
}

class RecordBuilderTest : public testing::Test {
 protected:
  // The enumeration files and the options that point to them have to be in place before the
  // components are made from them.
  RecordBuilderTest() {
    // The sets are keyed by .1.3.1, the OID that Poll gives to its first column. Bit 64 lies
    // outside a 64-bit value, so its name can never appear, and the unquoted true below must come
    // out as the text "true".
    dir_.Write("bitmap/a.yml", ".1.3.1: {9: nine, 0: zero, 2: off, 64: never}");
    dir_.Write("integer/a.yml", ".1.3.1: {1: up, -1: true}");
    dir_.Write("oid/a.yml", ".1.3.6: internet");
    options_.Collector = {"host", "198.51.100.1"};
    options_.Snmp->EnumPath = dir_.Path();
    components_ = Must(NewCachedComponents(options_, metrics_, qos_));
    builder_.emplace(options_, *components_);
  }

  // For results that must succeed. A test of a failure calls the builder itself.
  jzdata::Record Process(const SnmpOpGetResult& result) {
    return Must(builder_->ProcessSnmpOperationGetResult(result));
  }

  /// Without the fields that every record has.
  static std::string Own(const jzdata::RecordFields& fields) {
    // The prefixes also hide what enrichment adds under "system.", so a test of those fields has
    // to look at the whole text.
    jzdata::RecordFields own;
    fields.ForEach([&](std::string_view name, const Value& value) {
      for (const char* fixed : {"collector.", "record.", "snmp.", "system."}) {
        if (name.starts_with(fixed)) return;
      }
      own.SetOwned(name, value);
    });
    return FieldsText(own);
  }

  // The builder holds references to options_ and to the components, so it is declared after them
  // and destroyed before them.
  testkit::TempDir dir_;
  jzdata::Options options_ = jzdata::NewSnmpDataOptions(jzdata::ProcessorConf::Defaults());
  metrics::Provider metrics_{"talvenor", "test"};
  ciscoqoscache::CiscoQosCache qos_;
  std::unique_ptr<Components> components_;
  std::optional<RecordBuilder> builder_;
};

TEST_F(RecordBuilderTest, AnAvailabilityResultHasOnlyTheFixedFields) {
  SnmpOpGetResult result{{"::ffff:192.0.2.1", 1161}, snmptype::Status::Degraded, 2900us};
  const jzdata::Record record = Process(result);
  EXPECT_EQ(record.Type, jzdata::RecordType::Telemetry);
  EXPECT_EQ(record.App, base::AppType::Snmp);
  EXPECT_EQ(FieldsText(record.Fields), "{'record.collect.timestamp':0}");
  EXPECT_EQ(FieldsText(record.RevFields),
            "{'collector.host.name':'host','collector.ip.addr':'198.51.100.1','rndtrip.latency':2,"
            "'snmp.l4.port.id':1161,'snmp.object.entity':'192.0.2.1_','snmp.object.index':'',"
            "'snmp.object.name':'','system.avail.state.name':'degraded',"
            "'system.host.name':'192.0.2.1','system.ip.addr':'192.0.2.1'}");

  // The builder already has a valid device here. The failure must neither fall back on it nor
  // spoil the results that follow.
  result.DeviceID.IP = "router";
  EXPECT_EQ(testkit::ErrorOf(builder_->ProcessSnmpOperationGetResult(result)),
            "invalid IP address");

  // Each device has its own, though a worker is mostly handed the results of one after another.
  for (const std::string ip : {"192.0.2.77", "2001:db8::1", "192.0.2.77"}) {
    // The third address repeats the first, so that a prefix or host name left over from the IPv6
    // device in between would show.
    result.DeviceID.IP = ip;
    const jzdata::Record other = Process(result);
    EXPECT_EQ(other.RevFields.Find("snmp.object.entity"_field)->AsText(), ip + "_");
    EXPECT_EQ(other.RevFields.Find("system.host.name"_field)->AsText(), ip);
  }
}

TEST_F(RecordBuilderTest, BindingsAreMatchedByOidWhateverTheirOrder) {
  SnmpOpGetResult result = Poll({{"a", "Integer", 1}, {"b", "Integer", 2, Asn1BER::Integer, true}});
  std::ranges::reverse(result.VarBinds);
  // This is column a at index .6 instead of .5. Matching by column alone would turn a into 3.
  result.VarBinds.push_back({3, snmp::OID::Literal(".1.3.1.6"), Asn1BER::Integer});
  const jzdata::Record record = Process(result);
  EXPECT_EQ(Own(record.Fields), "{'a':1}");
  EXPECT_EQ(Own(record.RevFields), "{'b':2}");

  // Short and long columns and indexes, and OIDs that differ from those asked for only in one arc
  // or in length, in the column or in the index. Only the last is asked for.
  for (const std::string base : {".1.3", ".1.3.6.1.2.1.2.2.1", ".1.3.6.1.4.1.9.9.166.1.15.1.1"}) {
    for (const std::string index : {".5", ".1.2.3.4.5.6.7.8", ".5.300.70000.1.2.3.4.5.6.7.8.9"}) {
      std::vector<Column> columns;
      for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
        columns.push_back({name, "Integer", static_cast<int>(columns.size() + 1)});
      }
      // Column g is the seventh and answers 7, and its binding is the last in the list.
      result = Poll(columns, index, {}, "M::e", base);
      // The near misses answer 0, so a false match shows up as a field with that value.
      const auto near = [&](std::string_view column, const std::string& arcs) {
        return snmp::VarBind{0, Must(snmp::OID::Parse(std::string(column) + arcs)),
                             Asn1BER::Integer};
      };
      // Drops the leading ".1.3", so that the stem differs in its second arc alone: .1.3.6.1
      // becomes .1.4.6.1.
      const std::string otherStem = ".1.4" + base.substr(4);
      // With base .1.3 and index .5 these are .1.3.1.50, .1.3.2.9, .1.3.8.5 (no such column),
      // .1.4.4.5, .1.3.5.7.5 and .1.3.6 (no index left). The list copies the old last binding
      // before the assignment replaces the vector.
      result.VarBinds = {
          near(base + ".1", index + "0"),  near(base + ".2", ".9" + index.substr(2)),
          near(base + ".8", index),        near(otherStem + ".4", index),
          near(base + ".5", ".7" + index), near(base + ".6", index.substr(0, index.rfind('.'))),
          result.VarBinds.back()};
      EXPECT_EQ(Own(Process(result).Fields), "{'g':7}") << base << index;
      // Now the wanted binding comes first, and the near misses after it must not disturb what it
      // set.
      std::ranges::reverse(result.VarBinds);
      EXPECT_EQ(Own(Process(result).Fields), "{'g':7}") << base << index;
    }
  }
}

// Every case is a new object, often at the address of the one before, whose plan must not serve.
TEST_F(RecordBuilderTest, ValuesAreNormalisedAndEnumerationsExpanded) {
  // An empty text means that no field is made. The bytes 0205 are read big-endian as 517 = 512 + 4
  // + 1, so bits 0, 2 and 9 are set and their names come in bit order, not in the order of the
  // file. Nine bytes do not fit 64 bits and are dropped. A number or OID without a name, such as
  // -7 or .1.3.7, serves as its own name, whereas the OID .0.0 counts as no value.
  const std::pair<Column, std::string> cases[] = {
      {{"x", "none", 7, Asn1BER::NoSuchInstance}, ""},
      {{"x", "none", {}, Asn1BER::Null}, ""},
      {{"x", "Float64", 0.5F, Asn1BER::OpaqueFloat}, "'x':0.5"},
      {{"x", "IpAddressNoSuffix", "10.0.0.1", Asn1BER::IPAddress}, "'x':'10.0.0.1'"},
      {{"x", "none", "10.0.0", Asn1BER::IPAddress}, ""},
      {{"x", "EnumInteger", 1U}, "'x.name':'up'"},
      {{"x", "EnumInteger", -1}, "'x.name':'true'"},
      {{"x", "EnumInteger", Hex("01")}, ""},
      {{"x", "EnumIntegerKeepID", -7}, "'x.id':-7,'x.name':'-7'"},
      {{"x", "EnumIntegerKeepIDNotZero", 0}, ""},
      {{"x", "EnumBitmap", Hex("0205")}, "'x.bits':517,'x.tags':['zero','off','nine']"},
      {{"x", "EnumBitmap", 0}, "'x.bits':0,'x.tags':[]"},
      {{"x", "EnumBitmapNotZero", 0}, ""},
      {{"x", "EnumBitmap", Hex("000000000000000001")}, ""},
      {{"x", "EnumObjectIdentifier", ".1.3.6"}, "'x.name':'internet'"},
      {{"x", "EnumObjectIdentifier", ".0.0"}, ""},
      {{"x", "EnumObjectIdentifierKeepOID", ".1.3.7"}, "'x.name':'.1.3.7','x.oid':'.1.3.7'"},
      {{"x", "EnumObjectIdentifierKeepOIDNotEmpty", ""}, ""},
  };
  for (const auto& [column, fields] : cases) {
    EXPECT_EQ(Own(Process(Poll({column})).Fields), "{" + fields + "}") << column.Syntax;
  }
}

TEST_F(RecordBuilderTest, TheIndexIsCutIntoItsComponents) {
  // The Integer y after x shows how many arcs x used up. An address that is cut short uses none,
  // so y is 10, but a string whose length arc asks for too much has used that arc, so y is 97. An
  // implicit string takes the remaining arcs as its text yet leaves them for y, while an implicit
  // OID leaves nothing. A component dropped for its zero value or empty syntax still uses its arc,
  // and one without a type uses none. Arc 257 is cut to its low byte, 1.
  const struct {
    std::string Index, Type, Syntax, Fields;
  } cases[] = {
      {".10.0.0.257.7", "IpAddress", "none", "'x':'10.0.0.1','y':7"},
      {".10.0.0", "IpAddress", "none", "'y':10"},
      {".4294967296.7", "Unsigned32", "Unsigned32", "'x':4294967296,'y':7"},
      {".0.1.2.3.4.255.7", "MacAddress", "MacAddress", "'x.addr':'00:01:02:03:04:ff','y':7"},
      {".3.97.98.99.7", "OctetString", "DisplayString", "'x':'abc','y':7"},
      {".3.97.98", "OctetString", "DisplayString", "'y':97"},
      {".97.98", "ImplicitOctetString", "DisplayString", "'x':'ab','y':97"},
      {".3.1.3.6.7", "ObjectIdentifier", "EnumObjectIdentifierKeepOID",
       "'x.name':'internet','x.oid':'1.3.6','y':7"},
      {".1.3.7", "ImplicitObjectIdentifier", "EnumObjectIdentifierNotEmpty", "'x.name':'1.3.7'"},
      {".1.7", "Integer32", "EnumIntegerNotZero", "'x.name':'up','y':7"},
      {".0.7", "Integer", "EnumIntegerNotZero", "'y':7"},
      {".4.7", "Integer", "EnumBitmapNotZero", "'x.bits':4,'x.tags':['off'],'y':7"},
      {".4.7", "Integer", "", "'y':7"},
      {".7", "", "none", "'y':7"},
  };
  for (const auto& [index, type, syntax, fields] : cases) {
    // The components of an index are tags, so they are looked for in RevFields.
    const auto result =
        Poll({}, index, {{type, ".1.3.1", "x", syntax}, {"Integer", "", "y", "none"}});
    EXPECT_EQ(Own(Process(result).RevFields), "{" + fields + "}") << index << " " << type;
  }
}

TEST_F(RecordBuilderTest, AnyIndexUnderAnySyntaxMakesAnEncodableRecord) {
  // The second of the two equal components starts wherever the first one stopped, so it also meets
  // indexes that have run out.
  constexpr const char* kTypes[] = {
      "Integer",     "Unsigned32", "IpAddress",        "MacAddress",
      "OctetString", "Opaque",     "ObjectIdentifier", "ImplicitObjectIdentifier"};
  // These arcs lie at the edges: zero, small lengths, both sides of a byte's limit, and the
  // largest 32-bit and signed 64-bit numbers.
  constexpr uint64_t kArcs[] = {0, 1, 2, 4, 255, 256, UINT32_MAX, INT64_MAX};
  // The fixed seed gives the same indexes on each run, so a failure can be repeated.
  std::mt19937 random(1);
  for (const def::Syntax& syntax : def::TranslateOptions()) {
    for (const char* type : kTypes) {
      std::string index;
      // One to nine arcs, which is often too few for two components.
      for (size_t n = 1 + random() % 9; n > 0; --n)
        index += fmt::format(".{}", kArcs[random() % 8]);
      const def::ObjectIndex component{type, "", "x", std::string(syntax.Name)};
      EXPECT_NO_THROW(FieldsText(Process(Poll({}, index, {component, component})).RevFields))
          << index;
    }
  }
}

TEST_F(RecordBuilderTest, QosNamesComeFromTheComponentsThatTheirDefinitionsConsumed) {
  // The key is the device that Poll names. Under policy 16, object 3 has the policy map wan-out
  // and the class map voice, and 16 alone leads to the interface name.
  qos_.Replace({"192.0.2.1", 161}, {{16, {{3, {"wan-out", "voice", ""}}}}}, {{16, "Gi0/1"}});
  const def::ObjectIndex address{"IpAddress"};
  // The two numbers are recognised by the OIDs of their definitions and not by their place in the
  // index.
  const def::ObjectIndex policy{"Unsigned32", ".1.3.6.1.4.1.9.9.166.1.1.1.1.1"};
  const def::ObjectIndex objects{"Unsigned32", ".1.3.6.1.4.1.9.9.166.1.5.1.1.1"};
  const auto fields = [&](const std::string& index, std::vector<def::ObjectIndex> components) {
    return Own(Process(Poll({}, index, std::move(components))).Fields);
  };
  // The address takes four arcs first, which leaves 16 for the policy and 3 for the object.
  EXPECT_EQ(
      fields(".10.0.0.1.16.3", {address, policy, objects}),
      "{'cisco.cbQosCMName':'voice','cisco.cbQosPolicyMapName':'wan-out','netif.name':'Gi0/1'}");
  EXPECT_EQ(fields(".16", {policy, objects}), "{'netif.name':'Gi0/1'}");
  // An unknown policy gives no names, and an object without a policy, as in the next case, cannot
  // be looked up.
  EXPECT_EQ(fields(".17.3", {policy, objects}), "{}");
  EXPECT_EQ(fields(".3", {objects}), "{}");
  // The builder refers to these options, so the change reaches it without a new one being made.
  options_.Enrich.Enable = false;
  EXPECT_EQ(fields(".16.3", {policy, objects}), "{}");
}

TEST_F(RecordBuilderTest, RttTargetsAreReadByTheProtocolOfTheirRow) {
  // How the bytes are read depends on the protocol, which arrives in a later column than the
  // target, so the target can be finished only once the whole row is in. Under 31 an address is
  // followed by a mask: ffffff00 becomes /24, and ff00ff00, which is no prefix, is written out.
  // Bytes of an unfitting length or protocol stay as hex.
  const struct {
    int Protocol;
    std::string Bytes, Text;
  } cases[] = {
      {2, "0a000001", "10.0.0.1"},
      {27, "00000000000000000000ffff0a000001", "10.0.0.1"},
      {2, "00000000", ""},
      {2, "0a00", "0a00"},
      {4, "0a000001", "0a000001"},
      {31, "0a000000ffffff00", "10.0.0.0/24"},
      {31, "0a000000ff00ff00", "10.0.0.0/ff00ff00"},
      {31, "0a000000ffff", "0a000000ffff"},
  };
  for (const auto& [protocol, bytes, text] : cases) {
    const auto record =
        Process(Poll({{"t", "CiscoRttMonTargetAddress", Hex(bytes), Asn1BER::OctetString, true},
                      {"cisco.rttmon.echo.protocol", "EnumIntegerKeepID", protocol}}));
    // The target is expected in Fields although its column is a tag. An absent field reads as
    // empty text, which is what the all-zero address should give.
    const Value* target = record.Fields.Find("t"_field);
    EXPECT_EQ(target ? target->AsText() : "", text) << protocol << " " << bytes;
  }
}

TEST_F(RecordBuilderTest, RttTimesBecomeMicroseconds) {
  const std::string sum = "CiscoTicksRttMonEchoAdminPrecisionWithHigh";
  // The rtt of 25 is multiplied by 1000. The sum is 1 * 2^32 + 5 = 4294967301 before that. For
  // wraps the product no longer fits 64 bits, so it yields no field, and its high half comes first
  // to show that the order of the halves does not matter.
  std::vector<Column> columns = {{"rtt", "CiscoTicksRttMonEchoAdminPrecision", 25},
                                 {"sum", sum, 5U},
                                 {"sum_high", sum, 1U},
                                 {"wraps_high", sum, UINT32_MAX},
                                 {"wraps", sum, 0U}};
  EXPECT_EQ(Own(Process(Poll(columns)).Fields), "{'rtt':25000,'sum':4294967301000}");
  // Precision 2 means that the values are already in microseconds, so nothing is multiplied.
  columns.push_back({"cisco.rttmon.echo.jitter.precision.id", "Integer", 2});
  EXPECT_THAT(Own(Process(Poll(columns)).Fields), testing::HasSubstr("'rtt':25,'sum':4294967301,"));
}

TEST_F(RecordBuilderTest, InterfacesGetTheirUtilisation) {
  // Polls one interface at a time offset from Poll's own, with a counter for incoming bytes and no
  // answer for outgoing ones.
  const auto poll = [&](auto time, unsigned in, Column bandwidth, std::string object) {
    SnmpOpGetResult result = Poll({bandwidth,
                                   {"netif.bytes.in", "Counter32", in},
                                   {"netif.bytes.out", "Counter32", {}, Asn1BER::NoSuchInstance}},
                                  ".5", {}, object);
    result.Time += time;
    jzdata::Record record = Process(result);
    // The inputs are taken out, so that what remains is the utilisation or nothing.
    record.Fields.Erase("netif.bandwidth.bw"_field);
    record.Fields.Erase("netif.bytes.in"_field);
    return Own(record.Fields);
  };
  const Column bandwidth{"netif.bandwidth.bw", "BandwidthBits", 16000U};
  const std::string table = "IF-MIB::ifEntry";
  // The first poll has no earlier counter to compare with, so the utilisation is 0.
  EXPECT_THAT(poll(0s, 1000, bandwidth, table), testing::HasSubstr("util.in':0,"));
  // 2000 bytes in 2 seconds are 8000 bits per second, half of the 16000 available. The missing
  // outgoing counter counts as 0, and the total is the mean of both directions.
  EXPECT_EQ(poll(2s, 3000, bandwidth, table),
            "{'netif.bandwidth.util.in':50,'netif.bandwidth.util.out':0,'netif.bandwidth.util."
            "total':25}");
  // Nothing is worked out if the object has another name, if the bandwidth has another syntax, or
  // if it is a tag and so not in Fields.
  EXPECT_EQ(poll(4s, 5000, bandwidth, "ifEntry"), "{}");
  EXPECT_EQ(poll(4s, 5000, {bandwidth.Name, "Integer", 16000}, table), "{}");
  EXPECT_EQ(poll(4s, 5000, {bandwidth.Name, bandwidth.Syntax, 1U, Asn1BER::Gauge32, true}, table),
            "{}");
}

TEST_F(RecordBuilderTest, WhatIsKnownOfTheAddressDescribesTheSystem) {
  enrich::Attributes known;
  known.Set("host.name"_field, "router1");
  known.Set("as.asn"_field, 64512U);
  known.Set("geo.loc.coord"_field, "0.0,0.0");
  // Of a map, the entry for "system" is used. The role below has no such entry and must leave no
  // field.
  known.Set(".site"_field, Value::Map({{"system", "lab"}, {"other", "wan"}}));
  known.Set(".role"_field, Value::Map({{"endpoint", "client"}}));
  known.Set("peer.ip.addr"_field, "192.0.2.7");
  // A number is no address, so this one must be dropped, while the text in peer.ip.addr becomes a
  // real address value.
  known.Set("count.ip.addr"_field, 3);
  // A name that starts with a dot is put behind "system", even one that is no _field literal.
  known.SetOwned(".never.interned", 1);
  components_->EnrichIPaddr->Store("192.0.2.1", enrich::Share(known));

  const jzdata::RecordFields tags = Process(Poll({})).RevFields;
  EXPECT_THAT(FieldsText(tags),
              testing::EndsWith("'system.host.name':'router1','system.ip.addr':'192.0.2.1',"
                                "'system.never.interned':1,'system.site':'lab'}"));
  EXPECT_EQ(Own(tags), "{'peer.ip.addr':'192.0.2.7'}");
  EXPECT_TRUE(tags.Find("peer.ip.addr"_field)->AsAddress());
  // The unspecified address gets no host name.
  EXPECT_FALSE(Process({{"0.0.0.0", 161}}).RevFields.Contains("system.host.name"_field));
}

TEST_F(RecordBuilderTest, CpuTicksBecomeShares) {
  // The list needs just one element that names the enricher, as the ticks are read from the
  // record's fields.
  jzdata::DecodedRecord decoded{.IEs = {{.Enrich = kEnrichSflowHostCpu}}};
  jzdata::RecordFields& fields = decoded.Record.Fields;
  fields.Set("cpu.idle.ticks"_field, 4U);
  fields.Set("cpu.iowait.ticks"_field, 2U);
  fields.Set("cpu.user.ticks"_field, 2U);
  // A negative count is left out of the total and stays as it is. The total is therefore 4 + 2 + 2
  // = 8, idle gets 50 percent, and the utilisation is the 25 that idle and iowait leave of 100.
  fields.Set("cpu.nice.ticks"_field, -1);
  EnrichRecord(decoded, *components_, options_);
  EXPECT_EQ(FieldsText(fields),
            "{'cpu.idle.pct':50,'cpu.iowait.pct':25,'cpu.nice.ticks':-1,"
            "'cpu.user.pct':25,'cpu.util.pct':25}");
}

}  // namespace
}  // namespace marrowgate::snmpprocessor
