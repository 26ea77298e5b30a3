/*
 * Maps the name of an SNMP syntax to the type and suffixes of the fields that it writes. A name
 * must first be known to LookupSyntax; it is then cut down to its stem and compared with the
 * patterns of kRows from top to bottom.
 */
#include "outputs/search/templates/syntax_mapping.h"

#include <algorithm>

#include "base/text.h"
#include "snmp/def/syntax.h"

namespace marrowgate::templates {
namespace {

struct Row {
  std::string_view Syntaxes;  // between blanks; "Bytes*" stands for a family of units
  MappingType Mapping;
};

// The first match decides.
constexpr Row kRows[] = {
    {"MacAddress PhysAddress", {"keyword", ".addr"}},
    {"InterfaceIndex InterfaceIndexOrZero", {"keyword", ".index"}},
    {"EnumInteger EnumIntegerKeepID IANAifType IanaL4Proto IanaSafi InetAddressType InetVersion "
     "RowStatus StorageType",
     {"keyword", ".id .name"}},
    {"EnumObjectIdentifier EnumObjectIdentifierKeepOID", {"keyword", ".oid .name"}},
    {"TruthValue", {"keyword", ".value .state"}},
    {"EnumBitmap", {"keyword", ".bits .tags"}},
    {"IpAddress", {"ip", ".ip.addr"}},
    {"IpAddressNoSuffix IpAddressRoutePrefix", {"ip"}},
    {"AutonomousType DisplayString IntegerAsID UnsignedAsID IpAddressAsID IpAddressAsUnsigned32 "
     "InstancePointer ObjectIdentifier OctetString Opaque RowPointer TAddress TDomain TestAndIncr "
     "VariablePointer MacAddressNoSuffix CiscoRttMonTargetAddress",
     {"keyword"}},
    {"Integer Integer32 Counter32 Counter64 CounterBasedGauge64 Gauge32 Unsigned32 TimeInterval "
     "TimeStamp TimeTicks ZeroBasedCounter64 Bandwidth* Bytes* Ticks* CiscoTicks*",
     {"long"}},
    {"Float32 Float64 Decibel Current* Energy* Freq* Length* OpTicks* Power* Rate* Signal* "
     "Voltage* Wavelength* TemperatureC TemperatureDeciC TemperatureCentiC TemperatureMilliC",
     {"double"}},
    {"Temperature*", {.Type = "double", .Yields = true}},
    {"Percent*", {"float"}},
    {"DateAndTime Epoch*", {"date"}},
};

// A variant that leaves one value out writes the same fields as its stem.
std::string_view Stem(std::string_view syntax) {
  // "Percent100Not255" becomes "Percent100", which "Percent*" then matches. The endings are tried
  // once each, in this order.
  for (const std::string_view variant : {"NotZero", "NotEmpty", "Not255"}) {
    if (syntax.ends_with(variant)) syntax.remove_suffix(variant.size());
  }
  return syntax;
}

}  // namespace

std::optional<MappingType> SyntaxToMappingType(std::string_view syntax) {
  // The full name is looked up, before any ending is cut off, so an unknown variant of a known
  // stem gets no mapping.
  if (!def::LookupSyntax(syntax)) return {};
  const auto matches = [stem = Stem(syntax)](std::string_view pattern) {
    // The star also stands for nothing: "Bytes*" matches a stem of just "Bytes".
    return pattern.ends_with('*') ? stem.starts_with(pattern.substr(0, pattern.size() - 1))
                                  : stem == pattern;
  };
  // TemperatureC is listed in the double row above "Temperature*", so it conflicts like other
  // types, while TemperatureK reaches the later row and yields. Moving that row up would change
  // this.
  for (const Row& row : kRows) {
    if (std::ranges::any_of(base::Split(row.Syntaxes, ' '), matches)) return row.Mapping;
  }
  return {};
}

}  // namespace marrowgate::templates
