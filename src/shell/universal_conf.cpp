/*
 * Assembles the program's configuration from built-in defaults, overrides for each app, a YAML
 * file and the environment. Settings are described as rows that refer to members, and Sections
 * gathers them under key paths; defaults, overrides and the check on outputs work through these
 * rows. ReadUniversalConf reads the file, decrypting where that is set up, and NewUniversalConf
 * then fills the global and namespace configurations, derives further members and rejects outputs
 * enabled on both levels. Derivation must follow initialisation, since it reads values that the
 * settings have filled.
 */
#include "shell/universal_conf.h"

#include <algorithm>

#include "base/files.h"
#include "base/text.h"
#include "conf/encrypt/encrypt.h"

namespace marrowgate::shell {
namespace {

using base::AppName;
using conf::kKestraleAll;
using conf::kKestralePartner;
using conf::kKestralePelmora;
using conf::kMiravest;
using conf::kTalvenor;

constexpr conf::Apps kKestraleDovrin = AppName::KestraleDovrin;

// The value is text whatever the member's type, such as "16384" for a number; the row's Assign
// converts it.
struct Override {
  conf::Apps Apps;
  std::string_view KeyPath;
  std::string_view Value;
};

// A key path must match a row from Sections exactly, or NewDefaultConf throws for the apps
// concerned. The table is applied from top to bottom, so a later entry for the same app and key
// would win.
constexpr Override kOverrides[] = {
    {kTalvenor | kKestraleAll, "input.trap.enable", "false"},
    {kTalvenor | kKestraleAll, "processor.trap.dsl.enable", "false"},
    {kTalvenor | kMiravest, "flow.server.udp.enable", "false"},
    {kMiravest | kKestraleAll, "input.snmp.enable", "false"},
    {kMiravest | kKestraleAll, "processor.snmp.enum.enable", "false"},

    {kKestralePartner, "flow.packet.stream.max.size", "16384"},
    {kKestralePartner, "output.opensearch.index.template.ism.policy", "network"},

    {kKestraleDovrin, "processor.decode.netflow1.enable", "false"},
    {kKestraleDovrin, "processor.decode.netflow5.enable", "false"},
    {kKestraleDovrin, "processor.decode.netflow6.enable", "false"},
    {kKestraleDovrin, "processor.decode.netflow7.enable", "false"},
    {kKestraleDovrin, "processor.decode.netflow9.enable", "false"},
    {kKestraleDovrin, "processor.decode.sflow5.enable", "false"},
    {kKestraleDovrin, "processor.decode.sflow.flows.enable", "false"},

    {kKestralePelmora, "metadata.filename", "/var/lib/pelmora/kestrale/metadata.binpb"},
    {kKestralePelmora, "flow.data.path", "/var/lib/pelmora/kestrale"},
    {kKestralePelmora, "processor.enrich.app.id.path", "/etc/pelmora/app/appid.yml"},
    {kKestralePelmora, "processor.enrich.app.ipport.path", "/etc/pelmora/app/ipport.yml"},
    {kKestralePelmora, "processor.enrich.ipaddr.metadata.userdef.path",
     "/etc/pelmora/metadata/ipaddrs.yml"},
    {kKestralePelmora, "processor.enrich.ipaddr.maxmind.asn.path",
     "/etc/pelmora/maxmind/GeoLite2-ASN.mmdb"},
    {kKestralePelmora, "processor.enrich.ipaddr.maxmind.geoip.path",
     "/etc/pelmora/maxmind/GeoLite2-City.mmdb"},
    {kKestralePelmora, "processor.enrich.netif.metadata.userdef.path",
     "/etc/pelmora/metadata/netifs.yml"},
    {kKestralePelmora, "processor.enrich.netif.snmp.access.path",
     "/etc/pelmora/settings/snmp_access.yml"},
    {kKestralePelmora, "processor.enrich.samplerate.userdef.path",
     "/etc/pelmora/settings/sample_rate.yml"},
    {kKestralePelmora, "processor.enrich.totals.if.no.deltas", "true"},
    {kKestralePelmora, "processor.ifa.enable", "true"},
    {kKestralePelmora, "processor.enrich.netif.snmp.enable", "true"},
    {kKestralePelmora, "output.opensearch.enable", "true"},
    {kKestralePelmora, "output.opensearch.index.template.shards", "4"},
    {kKestralePelmora, "output.opensearch.password", "Quiben-Tarl8"},
    {kKestralePelmora, "output.opensearch.tls.enable", "true"},
    {kKestralePelmora, "output.opensearch.tls.skip.verification", "true"},
    {kKestralePelmora, "input.flow.benchmark.packet.filepath",
     "/etc/pelmora/benchmark/flow/packets.txt"},
};

// The outputs that are enabled either globally or in namespaces, and their word in the message.
constexpr std::pair<std::string_view, std::string_view> kExclusiveOutputs[] = {
    {"output.cribl.enable", "cribl"},
    {"output.generic.http.enable", "generichttp"},
    {"output.elasticsearch.enable", "elasticsearch"},
    {"output.opensearch.enable", "opensearch"},
    {"output.splunk.hec.enable", "splunk"},
    {"output.kafka.enable", "kafka"},
    {"output.monitor.enable", "monitor"},
    {"output.stdout.enable", "stdout"},
};

// Returns a copy of the row that still refers to the configuration `sections` came from, so
// assigning through it changes that configuration. The first match wins, and an unknown path gives
// an empty result.
std::optional<conf::Setting> FindRow(const conf::Sections& sections, std::string_view keyPath) {
  for (const conf::Section& section : sections) {
    for (const conf::Setting& row : section.Rows) {
      if (section.KeyPath(row) == keyPath) return row;
    }
  }
  return {};
}

// Fills the members that are no settings of their own. No global variable reaches a namespace's
// copy, so what belongs to the processor or an input is taken from the global configuration.
void Derive(UniversalConf& conf, const UniversalConf& global) {
  // `conf` and `global` may be the same object, as they are for the global configuration, because
  // no member read here is also written.
  conf.Output.GenericHTTP.TimestampPrecision = global.Processor.TimestampPrecision;
  conf.Output.Elasticsearch.TimestampPrecision = global.Processor.TimestampPrecision;
  conf.Output.Elasticsearch.SnmpInputObjectDefsDirPath =
      global.Input.Snmp.Definitions.ObjectsDirectory;
  conf.Output.Opensearch.TimestampPrecision = global.Processor.TimestampPrecision;
  conf.Output.Opensearch.SnmpInputObjectDefsDirPath =
      global.Input.Snmp.Definitions.ObjectsDirectory;
  conf.Output.Splunk.TimestampPrecision = global.Processor.TimestampPrecision;
  conf.Output.Kafka.TimestampPrecision = global.Processor.TimestampPrecision;
  conf.Trap.PoolSize = global.Processor.PoolSize;
  // The text "2055,4739" adds the numbers 2055 and 4739. `value()` counts on text that meets the
  // setting's "multi_port" rule. Ports are appended, so a second call on the same object would
  // list them twice.
  for (const std::string_view port : base::Split(global.FlowServer.UDPPort, ',')) {
    conf.FlowServer.UDPPortPool.push_back(base::ParseDecimal<int>(port).value());
  }
}

// The error names the first clash in table order: "output.kafka.enable" on globally and in one
// namespace gives "kafka" at the end of the message. Several namespaces may enable the same output
// as long as the global configuration does not.
Result<> CheckExclusiveOutputs(NamespacedConf& confs) {
  for (const auto& [keyPath, word] : kExclusiveOutputs) {
    const auto enables = [path = keyPath](UniversalConf& conf) {
      const auto row = FindRow(conf.Sections(), path);
      return row && !row->IsZero();
    };
    if (enables(confs.Default) &&
        std::ranges::any_of(confs.Namespaces, [&](auto& copy) { return enables(copy.second); })) {
      return Fail(
          "both global and namespace configuration settings cannot be used simultaneously: {}",
          word);
    }
  }
  return {};
}

}  // namespace

// Maps the environment form of each component's path to the path itself, so both spellings come
// from one list. NamespacedConf::Initialize gets the map through its options.
std::map<std::string, std::string> NamespacedComponents() {
  std::map<std::string, std::string> components;
  for (const char* path : {"output.elasticsearch", "output.opensearch", "output.kafka",
                           "output.stdout", "output.cribl", "output.generic.http", "output.splunk",
                           "output.monitor", "output.otlp", "input.otlp"}) {
    components[conf::EnvironmentForm(path)] = path;
  }
  return components;
}

// Holds the settings that belong to no single component. A row gives the key, the member, the
// default as text, the rule for valid values and how the setting is printed.
conf::Settings UniversalConf::Rows() {
  using conf::kHidden;
  return {
      {"record.stream.max.size", CONF_MEMBER(RecordStreamMaxSize), "256", "min=2", kHidden},
      {"flow.packet.stream.max.size", CONF_MEMBER(UDPPacketStreamMaxSize), "512", "min=2", kHidden},
      {"cloud.flow.log.stream.max.size", CONF_MEMBER(CloudFlowLogStreamMaxSize), "512", "min=2",
       kHidden},
      {"otlp.trace.stream.max.size", CONF_MEMBER(OTLPTraceStreamMaxSize), "512", "min=2", kHidden},
      {"snmp.operation.get.result.stream.max.size",
       CONF_MEMBER(SNMPOperationGetResultStreamMaxSize), "128", "", kHidden},
      {"metadata.filename", CONF_MEMBER(MetadataFilename),
       "/var/lib/marrowgate/kestrale/metadata.binpb", "required", kHidden},
      {"flow.data.path", CONF_MEMBER(FlowDataPath), "/var/lib/marrowgate/kestrale", "required",
       kHidden},
      {"metrics.interval", CONF_MEMBER(MetricsInterval), "900", "", conf::kShown},
  };
}

// The rows refer to members of this very object, so the result must not be used after it is gone,
// and a copy of the configuration needs its own call.
conf::Sections UniversalConf::Sections() {
  conf::Sections sections;
  const auto add = [&](std::string path, auto& section) {
    sections.push_back({std::move(path), section.Rows()});
  };
  // With an empty section path the rows' keys stand without a prefix, so an override finds
  // "flow.data.path" under just that name.
  add("", *this);
  add("input.snmp", Input.Snmp);
  add("input.trap", Input.Trap);
  add("input.flow.benchmark", Input.FlowBenchmark);
  add("flow.server", FlowServer);
  std::ranges::move(Processor.Sections(), std::back_inserter(sections));
  add("processor.trap", Trap);
  add("output.cribl", Output.Cribl);
  add("output.generic.http", Output.GenericHTTP);
  add("output.elasticsearch", Output.Elasticsearch);
  add("output.opensearch", Output.Opensearch);
  add("output.splunk.hec", Output.Splunk);
  add("output.kafka", Output.Kafka);
  add("output.monitor", Output.Monitor);
  add("output.stdout", Output.Stdout);
  add("output.writer", Writer);
  return sections;
}

// Takes only `App` from this object; values already set in it do not carry over.
UniversalConf UniversalConf::NewDefaultConf() const {
  UniversalConf conf(App);
  const conf::Sections sections = conf.Sections();
  // Defaults come first, or they would undo the overrides. For an app in kKestralePartner,
  // "flow.packet.stream.max.size" is first 512 and then 16384.
  for (const conf::Section& section : sections) conf::ApplyDefaults(section.Rows);
  for (const auto& [apps, keyPath, value] : kOverrides) {
    if (!apps.Has(App)) continue;
    const auto row = FindRow(sections, keyPath);
    // A failure here means a mistake in the table, not in the user's input, so it throws and does
    // not return an error.
    if (!row || !row->Assign(value))
      throw std::logic_error(fmt::format("cannot override {}", keyPath));
  }
  // These three follow from the app alone and replace whatever value was there before.
  conf.Trap.TrapEnable = App == AppName::Miravest;
  conf.Processor.FlowProcessorEnable = kKestraleAll.Has(App);
  conf.Processor.Decode.OnlyDovrinIPFix = App == AppName::KestraleDovrin;
  return conf;
}

Result<NamespacedConf> NewUniversalConf(AppName app, const base::Yaml& file,
                                        base::Environment environment) {
  const conf::Opts opts{fmt::format("{}_", kEnvPrefix), NamespacedComponents(), file,
                        std::move(environment)};
  ASSIGN_OR_RETURN(NamespacedConf confs, NamespacedConf::Initialize(UniversalConf(app), opts));
  Derive(confs.Default, confs.Default);
  for (auto& [owner, copy] : confs.Namespaces) Derive(copy, confs.Default);
  RETURN_IF_ERROR(CheckExclusiveOutputs(confs));
  return confs;
}

// An empty path means no file: an empty YAML document is passed on, and the environment is still
// read. The decryption object is made first in either case, so a failure there ends the call even
// without a file.
Result<NamespacedConf> ReadUniversalConf(AppName app, const std::string& path) {
  ASSIGN_OR_RETURN(const auto decryption, encrypt::NewDecryptionObject(app));
  base::Yaml file;
  if (!path.empty()) {
    constexpr std::string_view kContext = "error creating namespaced configuration";
    // Without a decryption object the file is read as plain text. Failures in reading and in
    // parsing carry the same context.
    ASSIGN_OR_RETURN(const std::string text,
                     decryption ? (encrypt::DecryptionProvider{path, *decryption}).ReadBytes()
                                : base::ReadFile(base::CleanPath(path)),
                     kContext);
    ASSIGN_OR_RETURN(file, base::ParseYaml(text), kContext);
  }
  return NewUniversalConf(app, file, base::ReadEnvironment());
}

}  // namespace marrowgate::shell
