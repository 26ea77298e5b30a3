/*
 * Checks the translators through tables of cases, grouped by protocol. A case gives an element
 * code, a raw value, the fields expected from it and sometimes the level at which identifiers are
 * kept. In the expected text, x stands for the element's own name, while names without it are
 * shared fields of the record. The form of the raw value matters as much as its number: 1 is
 * signed, 1U unsigned and Hex gives bytes, and translators may treat them differently.
 */
#include "netenum/netenum.h"
#include "translate/app_id.h"
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

// Signed integers are named by their 64-bit pattern, so -1 is looked up as 18446744073709551615
// yet written as -1. Bytes are copied as an identifier without a name.
TEST(Enumerations, KeepIdentifiersByLevelAndNameIntegersOnly) {
  ExpectCases({
      {213, 6, R"(x.id=int:6 x.name="TCP")", kNoIDs},
      {213, -1, R"-(x.id=int:-1 x.name="unknown (18446744073709551615)")-"},
      {213, Hex("00"), "x.id=hex:00"},
      {219, 1, R"(x.name="NLRI Unicast")"},
      {219, 1U, R"(x.id=1 x.name="NLRI Unicast")", kAllIDs},
      {16, 202U, R"(x.code=202 x.name="Greece")"},
      {148, "a", R"(x.sgt="a")", kNoIDs},
      {350, 1U, ""},
      {350, 1U, "x.id=1", kAllIDs},
  });
}

// Extended to 64 bits, -1 differs from UINT32_MAX, so code 511 reports it as unknown and does not
// skip it.
TEST(Enumerations, GuardsCompareAllBits) {
  ExpectCases({
      {214, 0, ""},
      {214, 6.0, ""},
      {511, UINT32_MAX, ""},
      {511, -1, R"-(x.name="unknown (18446744073709551615)")-"},
      {449, 0U, ""},
      {449, 65535U, ""},
  });
}

// The later cases ask for all identifiers, which shows that a missing field is due to the zero
// rule and not to the level.
TEST(Flags, FollowTheirRuleForZero) {
  ExpectCases({
      {621, 0U, "x.bits=0 x.tags=[]", kNoIDs},
      {150, 0U, "x.bits=0 x.tags=[]", kNoIDs},
      {334, 0U, "x.bits=0", kAllIDs},
      {333, 0U, "x.bits=0", kAllIDs},
      {185, 0U, "", kAllIDs},
      {187, 0U, "", kAllIDs},
      {1081, 0U, "", kAllIDs},
  });
}

// Code 623 shows both bit orders. Four bytes are reversed, so 80000001 sets kind 0 and also 31,
// which has no name. Eight bytes worth 0x200000002 are below the limit and count from the low end,
// giving kind 1. 0x400000000 is above it, so bit 34 is reversed to 29. Three bytes write their
// bits, 0x010203 or 66051, without tags.
TEST(Flags, NameBitsAndGroups) {
  ExpectCases({
      {621, 18U, R"(x.bits=18 x.tags=["SYN","ACK"])"},
      {621, 18, "x.bits=int:18"},
      {185, 65U, R"(x.tags=["CD","AA"])"},
      {185, 65, ""},
      {187, 2U, "x.bits=64 x.tags=[]", kAllIDs},
      {189, 1U, R"(x.bits=32768 x.tags=["DO"])", kAllIDs},
      {333, 64U, R"(x.bits=2 x.tags=["DF"])", kAllIDs},
      {337, 0x8000000CU, R"(x.tags=["UNKNOWN","UNKNOWN","RR"])"},
      {1081, 40U, R"(vxlan.version.ver=2 x.tags=["Valid VNI"])"},
      {623, Hex("80000001"), R"(x.tags=["End of Option List"])"},
      {623, Hex("00000002 00000002"), R"(x.tags=["No-Operation"])"},
      {623, Hex("00000004 00000000"), R"(x.tags=["TCP Authentication"])"},
      {623, Hex("010203"), "x.bits=66051", kAllIDs},
      {416, 0x30004U, R"(x.tags=["Netscaler Window Scale","HTTP 2.0"])"},
      {416, 0x14000000U, R"(x.tags=["HTTP FIN","HTTP Brotli"])"},
      {416, 0x1C000000U,
       R"(x.tags=["HTTP FIN","HTTP Content-Encoding Content-Length","HTTP ABORT"])"},
      {416, 1UL << 36, R"(x.tags=["HTTP Request Received by CR vServer"])"},
      {417, 7U, R"(x.tags=["Miss","Compressed Response"])"},
      {434, 0x121U, R"(x.tags=["SNI_DOMAIN","ADDED_TO_SESSION","RANDOM_SAMPLING"])"},
  });
}

TEST(Ip, WritesAddresses) {
  ExpectCases({
      {318, Ip("::ffff:1.2.3.4"),
       R"(ip.version.name="IPv6" ip.version.ver=6 x.ip.addr=ip6:1.2.3.4)"},
      {319, Ip("::ffff:1.2.3.4"),
       R"(ip.version.name="IPv4" ip.version.ver=4 x.ip.addr=ip6:1.2.3.4)"},
      {319, "::1", R"(ip.version.name="IPv6" ip.version.ver=6 x.ip.addr="::1")"},
      {318, Hex("01020304"), ""},
      {319, Ip("::ffff:0.0.0.0"), ""},
      {319, "localhost", ""},
      {320, Ip("::1.2.3.4"), R"(x.ip.addr="::102:304")"},
      {322, Ip("0.0.0.0"), R"(x="0.0.0.0")"},
      {323, Ip("::"), ""},
      {325, "127.0.0.1", "x.ip.addr=ip6:127.0.0.1"},
  });
}

// The flag in the third place of an element sends it to the reverse fields, which keep their own
// first address and version.
TEST(Ip, FirstAddressWinsInItsOwnDirection) {
  jzdata::DecodedRecord decoded;
  decoded.IEs = {
      {"a"_field, Ip("1.1.1.1"), false, 318}, {"a"_field, Ip("::2"), true, 318},
      {"b"_field, Ip("::3"), false, 319},     {"c"_field, Ip("::4"), false, 323},
      {"c"_field, Ip("::5"), false, 323},
  };
  // These later addresses compete for a field that is already set, so ::6 must not show up in the
  // result.
  for (const uint32_t code : {318, 319, 321, 324}) {
    decoded.IEs.push_back({"a"_field, Ip("::6"), false, code});
  }
  TranslateRecord(decoded, {});
  EXPECT_EQ(
      Describe(decoded.Record.Fields),
      R"(a.ip.addr=ip4:1.1.1.1 b.ip.addr=ip6:::3 c="::4" ip.version.name="IPv4" ip.version.ver=4)");
  EXPECT_EQ(Describe(decoded.Record.RevFields),
            R"(a.ip.addr=ip6:::2 ip.version.name="IPv6" ip.version.ver=6)");
}

// For code 329 just the low byte counts: 0xB9 is 46 in the upper six bits and 1 in the lower two.
// Offsets count units of 8 bytes, so 185 is 1480, and header lengths units of 4, so 5 is 20. In
// code 238 the byte b0 holds priority 5 in its top three bits and the drop bit next to them.
TEST(Ip, SplitsHeaderFields) {
  ExpectCases({
      {326, 0U, ""},
      {328, 5U, "x.ver=5"},
      {328, 6U, R"(x.name="IPv6" x.ver=6)"},
      {329, 0x1B9U, R"(x.dscp.id=46 x.dscp.name="EF" x.ecn.id=1 x.ecn.name="ECT1")", kAllIDs},
      {330, 63U, R"(x.name="63")"},
      {335, 185U, "x=1480"},
      {336, 5U, "x=20"},
      {400, 0xE9U, R"(x.v4.flag=1 x.v6.scope.name="Global" x.v6.transient=1)"},
      {238, Hex("b0 e00001 0a0b0c0d0e0f 010203040506"),
       R"(x.cust.dst.mac.addr="0a:0b:0c:0d:0e:0f" x.cust.src.mac.addr="01:02:03:04:05:06" )"
       R"(x.i_tag.dei.name="true" x.i_tag.pcp.name="VO" x.i_tag.sid=14680065 x.i_tag.tci=176)"},
  });
}

// Type and code share one number, type times 256 plus code: 771 is type 3, code 3. The type is not
// cut to eight bits, so 65537 is type 256, code 1. A port without a name falls back to protocol
// and number.
TEST(Transport, NamesPortsAndMessages) {
  ExpectCases({
      {622, 22U, R"-(x.id=22 x.name="ssh (TCP/22)")-", kNoIDs},
      {636, 49999U, R"(x.id=49999 x.name="UDP/49999")"},
      {622, 0U, ""},
      {224, 771U, R"(x.code.name="Port Unreachable" x.type.name="Destination Unreachable")"},
      {227, 65537U,
       R"-(x.code.id=1 x.code.name="unknown (type: 256, code: 1)" )-"
       R"-(x.type.id=256 x.type.name="unknown (256)")-",
       kAllIDs},
      {317, 14U, "x=f32:1.28"},
      {317, 32U, ""},
  });
}

// A community is two 16-bit halves, so 4294967041 reads as 65535:65281. The label value 16011 is
// 1000 * 16 + 5 * 2 + 1, that is label 1000, tc 5 and s 1. The control word 0xFA450102 splits
// below its first four bits into flags 10, frag_flags 1, size 5 and sequence number 258.
TEST(Routing, DecodesCommunitiesAndLabels) {
  ExpectCases({
      {209, 0U, ""},
      {210, Value::UintList({64512U, 0U}),
       R"-(x.asn=[64512,0] x.label=["unknown (64512)","unknown (0)"] x.org=["unknown","unknown"])-"},
      {210, Value::UintList({}), ""},
      {41, 4294967041U, R"(x.id="65535:65281" x.name="65535: NO_EXPORT")"},
      {42, Value::UintList({0xFC000014U}),
       R"-(x.id=["64512:20"] x.name=["64512: unknown (64512:20)"])-"},
      {395, Hex("0002 00000000 0007"), "x.as.asn=0 x.subfield=7 x.type.id=2", kAllIDs},
      {395, Hex("0001 c000"), "x.subfield=0"},
      {395, Hex("05"), "x.type.id=5", kAllIDs},
      {396, 16011U, "x.label.value=1000 x.s.id=1 x.tc=5"},
      {483, 0xFA450102U, "x.flags.bits=10 x.frag_flags.bits=1 x.seq_num=258 x.size=5"},
  });
}

// The registry's texts change with every import, so they are looked up here too.
TEST(Routing, NamesAnOwnerByOrganisationButACommunityByHandle) {
  const std::string_view org = netenum::IanaAsnDetail(174).value();
  const std::string_view handle = netenum::IanaAsnName(174).value();
  // Code 395 with type 0 has a two-byte AS number and a four-byte subfield; with type 2, tested
  // above, the widths are swapped.
  ExpectCases({
      {209, 174U, fmt::format(R"-(x.asn=174 x.label="{0} (174)" x.org="{0}")-", org)},
      {395, Hex("0000 00ae 00000001"),
       fmt::format(R"(x.as.asn=174 x.as.org="{}" x.subfield=1)", org)},
      {41, 174U << 16 | 10,
       fmt::format(R"(x.id="174:10" x.name="{}: Set customer route local preference to 10")",
                   handle)},
  });
}

// The first byte is the engine and the rest its selector. Engine 3 takes a three-byte selector, so
// 000050 gives "3..80" while a single byte is refused. Engine 20 takes four bytes, and two more
// fill the third part of the label, which is 0 without them.
TEST(AppID, NeedsTheLengthOfItsEngine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"01 06", "1..6"},
      {"03 50", ""},
      {"03 000050", "3..80"},
      {"0d 0001", ""},
      {"0c 00000001", ""},
      {"14 000009", ""},
      {"14 00000009", "20..9..0"},
      {"14 00000009 0050", "20..9..80"},
      {"01 010203040506070809", "1..0"},
  };
  for (const auto& [digits, label] : cases) {
    // The digits are streamed into the failure message to tell which case broke, and the loop
    // carries on after a mismatch.
    EXPECT_EQ(ParseAppID(*Hex(digits).AsBytes()).Label, label) << digits;
  }
}

// In 63 01bb the engine is 99 and the selector 443; without identifiers the label goes but the
// class name stays. The 13-byte value is one byte over the limit. 127 is status 1 with reason 63,
// which has no name and is reported with both numbers.
TEST(Ipfix, SplitsStructuredElements) {
  ExpectCases({
      {343, Hex("63 01bb"), R"-(x.class.name="unknown (99)" x.id="99..443")-"},
      {343, Hex("63 01bb"), R"-(x.class.name="unknown (99)")-", kNoIDs},
      {343, Hex(""), ""},
      {343, Hex("01 000000000000 000000000001"), ""},
      {341, 9U, R"(x.lor=1 x.pma=0 x.sc.name="Session")"},
      {344, 1U, R"(flow.isServer="destination" x.name="Initiator")"},
      {344, 0U, R"(x.name="Arbitrary")"},
      {352, 66U, R"(x.reason.name="Not Fragmented" x.status.name="Forwarded")"},
      {352, 127U, R"-(x.reason.name="unknown (status: 1, reason: 63)" x.status.name="Forwarded")-"},
      {357, 0x01000000FF001388U, R"(vxlan.vni=5000 x.encap.type.name="VxLAN")"},
      {357, 0x0200000000000001U, R"(gre.vsid=1 x.encap.type.name="NVGRE")"},
      {367, 10U, R"(x.type="ipfix" x.version.name="IPFIX" x.version.ver=10)"},
  });
}

// Code 158 packs two numbers in decimal, 123 * 10000 + 45. Codes 1071 and 368 differ in their
// level: the first keeps its identifier even under kNoIDs, the second loses it there.
TEST(Applications, AreNamedByVendor) {
  ExpectCases({
      {158, 1230045U, "app.id=123 app.proto.id=45"},
      {162, 1U, R"(event.severity.code=4 event.severity.level="warning")"},
      {162, 4U, ""},
      {166, 7U, R"(x.name="cubro: 7" x.source="generic")"},
      {1071, 7U, R"(x.id=7 x.name="versa: 7" x.source="generic")", kNoIDs},
      {368, 7U, "x.id=7"},
      {368, 7U, "", kNoIDs},
      {477, "ssh", R"(app.source="vendor-detected" x="ssh")"},
      {477, "", ""},
      {1086, "osx", R"(x="Darwin")"},
      {1086, "bsd", R"-(x="unknown (bsd)")-"},
  });
}

}  // namespace

}  // namespace marrowgate::translate
