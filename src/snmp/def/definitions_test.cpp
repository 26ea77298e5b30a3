/*
 * Tests how entities are read, written, completed with defaults and judged. Devices are given as
 * short YAML texts, which DeviceOf parses, and WithDevice surrounds one with enough defaults that
 * a case need state only what it is about. The cases also compare error texts, in part or in full,
 * so rewording a message in the code or a rule in a schema can break them. Several put the word
 * "secret" where a value belongs and require that no error repeats it.
 */
#include "snmp/def/definitions.h"

#include <set>

#include <gmock/gmock.h>

#include "base/files.h"
#include "base/json.h"
#include "snmp/def/codec.h"
#include "snmp/def/syntax.h"
#include "testkit/paths.h"
#include "testkit/results.h"

namespace marrowgate::def {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testkit::ErrorOf;
using testkit::Must;

Device DeviceOf(std::string_view yaml) { return Must(Device::Unmarshal(yaml, "yaml")); }

// The default device supplies version, communities and a group, so an address alone makes a valid
// device. Group "g" is empty but defined, which is enough for the reference to it to resolve.
// There are no object types, so any entry in poll_intervals is an undefined one.
Definitions WithDevice(std::string_view yaml) {
  Definitions all{.Devices = {{"d", DeviceOf(yaml)}},
                  .DeviceGroups = {{"g", {}}},
                  .DefaultDevice = DeviceOf("{version: 2c, communities: [c], device_groups: [g]}")};
  all.ApplyDefaults();
  return all;
}

TEST(Device, ScalarsAreTakenAsWrittenAndSurviveBothFormats) {
  // The member's type decides how a scalar is read: 0123, no and 007 stay text for string members
  // instead of turning into a number or a boolean. The key "colour" belongs to no member and
  // disappears.
  const Device device = DeviceOf(
      "{ip: '::1', version: 3, communities: [0123, no], poll_intervals: {a: 0}, colour: red,"
      " v3_credentials: [{username: 007, authoritative_engine_boots: 2}], retries: -1}");
  // "txt" is neither "yml" nor "yaml", so the output is JSON. The zero in poll_intervals survives
  // because it is a map entry.
  EXPECT_EQ(Must(device.Marshal("txt")),
            R"({"ip":"::1","retries":-1,"version":"3","communities":["0123","no"],)"
            R"("poll_intervals":{"a":0},)"
            R"("v3_credentials":[{"authoritative_engine_boots":2,"username":"007"}]})");
  // The round trip can give an equal device because no list here is present but empty. Such a list
  // would be left out and come back as absent.
  for (const char* format : {"json", "YML"}) {
    EXPECT_EQ(Must(Device::Unmarshal(Must(device.Marshal(format)), format)), device);
  }
}

TEST(Device, AValueOfTheWrongTypeNamesItsKey) {
  for (const std::string key :
       {"port: 70000", "port: -1", "timeout: soon", "communities: secret", "ip: [a]",
        "poll_intervals: [1]", "cisco_qos_enabled: 7", "v3_credentials: [secret]"}) {
    // The expected start is the key with its colon, such as "port:" from "port: 70000".
    EXPECT_THAT(ErrorOf(Device::Unmarshal(key, "yaml")),
                AllOf(StartsWith(key.substr(0, key.find(' '))), Not(HasSubstr("secret"))));
  }
}

TEST(Definitions, ZeroAndAbsentValuesInherit) {
  // "bare" writes zero, false and null, all of which count as not set. "own" has an empty list,
  // which counts as set, and one interval of each sort.
  Definitions all{
      .Devices = {{"bare",
                   DeviceOf("{ip: a, retries: 0, exponential_timeout: false, communities: ~}")},
                  {"own", DeviceOf("{port: 1, communities: [], poll_intervals: {x: 120, y: 0}}")}},
      .ObjectTypes = {{"x", {300}}, {"y", {30}}},
      .DefaultDevice = DeviceOf("{ip: b, version: 2c, communities: [c], exponential_timeout: true,"
                                " cisco_qos_enabled: true, poll_intervals: {x: 1, z: 1}}")};
  all.ApplyDefaults();
  // cisco_qos_enabled is absent here although the default device turns it on, since it is not
  // inherited.
  EXPECT_EQ(all.Devices["bare"],
            DeviceOf("{ip: a, port: 161, timeout: 3000, retries: 2, exponential_timeout: true,"
                     " version: 2c, communities: [c], poll_interval: 60, max_oids: 64,"
                     " max_concurrent_polls: 4, poll_intervals: {x: 300, y: 30}}"));
  const Device& own = all.Devices["own"];
  // The address is not inherited either, so the default's "b" does not show up and nothing stands
  // before the colon.
  EXPECT_EQ(own.Id(), ":1");
  // Comparing the optional with a vector also proves that it is engaged, as a disengaged one
  // equals no vector.
  EXPECT_EQ(own.Communities, std::vector<std::string>());
  EXPECT_EQ(own.PollIntervals, (std::map<std::string, uint64_t>{{"x", 120}, {"y", 30}}));
}

TEST(Definitions, TheDeviceSchemaJudgesTheCompletedDevice) {
  const auto v3 = [](std::string credential) {
    return "{ip: 10.0.0.1, version: 3, v3_credentials: [{" + credential + "}]}";
  };
  const std::string sha = "authentication_protocol: sha, username: u";
  const std::string authenticated = sha + ", authentication_passphrase: secret";
  // Each pair is a device and a part of the error it must cause, or an empty string if it is
  // valid. The first timeout is the largest uint64_t, which passes only because CheckSchema
  // reduces it to a signed number. An empty list of communities or groups blocks the default and
  // is then left out of the JSON, so it is reported by its key.
  const std::pair<std::string, std::string> cases[] = {
      {"{ip: 10.0.0.1, timeout: 18446744073709551615}", ""},
      {"{ip: '2001:db8::1', version: 1}", ""},
      {v3("authentication_protocol: noauth"), ""},
      {v3(authenticated + ", privacy_protocol: nopriv"), ""},
      {"", "at '/': Missing required property 'ip'"},
      {"{ip: router.example}", "at '/ip': Expected an IPv4 or IPv6 address"},
      {"{ip: 10.0.0.256}", "at '/ip'"},
      {"{ip: 10.0.0.1, version: 2}", "at '/version'"},
      {"{ip: 10.0.0.1, communities: []}", "'communities'"},
      {"{ip: 10.0.0.1, device_groups: []}", "'device_groups'"},
      {"{ip: 10.0.0.1, version: 3}", "'v3_credentials'"},
      {v3("username: u"), "'authentication_protocol'"},
      {v3(sha), "at '/v3_credentials/0': Missing required property 'authentication_passphrase'"},
      {v3(authenticated + ", privacy_protocol: aes"), "'privacy_passphrase'"},
      {v3(authenticated + ", privacy_protocol: secret, privacy_passphrase: secret"),
       "/privacy_protocol'"},
  };
  for (const auto& [device, problem] : cases) {
    const std::string error = ErrorOf(WithDevice(device).Validate());
    if (problem.empty()) {
      EXPECT_EQ(error, "no error") << device;
    } else {
      EXPECT_THAT(error, AllOf(HasSubstr("device \"d\" is invalid: "), HasSubstr(problem),
                               Not(HasSubstr("secret"))));
    }
  }
}

TEST(Definitions, EveryBrokenReferenceIsListedAndThoseOfDevicesFirst) {
  // The device's own group list replaces the inherited one. "h" and "t" are defined nowhere, which
  // makes two of the three problems.
  Definitions all = WithDevice("{ip: 10.0.0.1, device_groups: [g, h], poll_intervals: {t: 1}}");
  // This device comes from a second set that already had its defaults applied, since ApplyDefaults
  // does not run again on `all`. Its different port does not excuse the shared address.
  all.Devices["e"] = WithDevice("{ip: 10.0.0.1, port: 1161}").Devices["d"];
  all.DeviceGroups["g"] = {{"o", "p"}};
  all.ObjectGroups["o"] = {{"M::x", "M::y"}};
  // The object has no attributes, which Object::Validate would refuse, but Definitions::Validate
  // looks only at its type.
  all.Objects["M::x"] = {.ObjectName = "x", .Type = "t"};
  EXPECT_EQ(ErrorOf(all.Validate()),
            R"(failed to validate devices: found 3 device definition errors:
device "d" references an undefined device group: "h"
device "d" references an undefined object type: "t"
device "e" has the same IP address (10.0.0.1) as device "d")");

  // Without "d" there is no undefined group or type left among the devices and no shared address,
  // so validation gets as far as the other references.
  all.Devices.erase("d");
  EXPECT_EQ(ErrorOf(all.Validate()), R"(found 3 invalid definitions:
device group "g" references an undefined object group: "p"
object group "o" references an undefined object: "M::y"
object "x" references an undefined object type: "t")");
}

TEST(Object, IsCheckedAgainstItsSchema) {
  const std::string valid = "a: {oid: .1.3, name: n, syntax: BytesB4";
  // Each text continues inside the braces of attributes and may close them to add an index. A lone
  // "}" leaves attributes empty, so the key is missing from the JSON, while "a: }" gives a null
  // attribute that stays in the map as {} and fails at its own path. The last case satisfies the
  // schema and fails on the discovery attribute.
  const std::pair<std::string, std::string> cases[] = {
      {valid + ", semantic: s, overrides: {object: o, attribute: a}}}, index: [{}]", "no error"},
      {"}", "'attributes'"},
      {"a: }", "at '/attributes/a': Missing required property"},
      {"a: {oid: 1.3, name: n, syntax: none}}", "at '/attributes/a/oid'"},
      {"a: {oid: .1.3, name: n, syntax: integer}}", "at '/attributes/a/syntax'"},
      {valid + ", metric: rate}}", "at '/attributes/a/metric'"},
      {valid + ", overrides: {object: o}}}", "Missing required property 'attribute'"},
      {valid + "}}, index: [{type: Text}]", "at '/index/0/type'"},
      {"b: {oid: .1.3, name: n, syntax: none}}",
       "discovery_attribute \"a\" not found in attributes"},
  };
  for (const auto& [rest, problem] : cases) {
    const auto text = "{mib: M, object: o, discovery_attribute: a, attributes: {" + rest + "}";
    Object object;
    Must(FromYaml(Must(base::ParseYaml(text)), object));
    EXPECT_THAT(ErrorOf(object.Validate()), HasSubstr(problem)) << text;
  }
}

TEST(Syntax, TheSchemaAndTheTableListTheSameNames) {
  const auto text = Must(base::ReadFile(testkit::SourcePath("etc/schemas/object.json")));
  const auto schema = Must(base::ParseJson(text));
  // The set sorts the names, and ElementsAreArray compares in order, so the table must match the
  // schema's list without gaps, extras or duplicates.
  std::set<std::string_view> listed;
  for (const auto& name : schema.at_pointer("/$defs/syntax/enum").as_array()) {
    listed.insert(name.as_string());
  }
  std::vector<std::string_view> known;
  for (const Syntax& syntax : TranslateOptions()) known.push_back(syntax.Name);
  EXPECT_THAT(known, testing::ElementsAreArray(listed));

  EXPECT_EQ(LookupSyntax("Integer"), 266);
  EXPECT_EQ(LookupSyntax("Percent100Not255"), 837);
  EXPECT_EQ(LookupSyntax("integer"), std::nullopt);
  EXPECT_EQ(LookupSyntax("zzz"), std::nullopt);
}

}  // namespace
}  // namespace marrowgate::def
