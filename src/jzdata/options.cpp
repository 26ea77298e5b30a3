/*
 * Joins the option groups into the section "processor" and builds from it what the workers read.
 * The settings come first: Defaults fills a ProcessorConf through the rows of Sections.
 * NewFlowDataOptions or NewSnmpDataOptions then copies it, so later changes to the conf do not
 * reach options already built.
 */
#include "jzdata/options.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/file_descriptor.h"
#include "base/process.h"
#include "base/time_text.h"

namespace marrowgate::jzdata {
namespace {

// Connecting a datagram socket sends nothing: it only makes the kernel choose the interface.
base::IPAddress OutboundAddress() {
  constexpr uint32_t kPublicResolver = 0x08080808;
  const base::FileDescriptor probe(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{AF_INET, htons(53), {htonl(kPublicResolver)}};
  socklen_t size = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  // The order matters: only after connect does getsockname give the chosen local address, which
  // replaces the target in `address`. If there is no route, or no socket, the result is an empty
  // address.
  if (connect(probe.Get(), generic, size) != 0 || getsockname(probe.Get(), generic, &size) != 0) {
    return {};
  }
  return base::IPAddress::FromNumber(ntohl(address.sin_addr.s_addr), 4);
}

// An unknown or empty unit silently becomes one millisecond.
base::Duration Precision(std::string_view unit) {
  return base::ParseTimeUnit(unit).value_or(std::chrono::milliseconds(1));
}

// Words other than "all" and "none", the empty one included, mean Default.
TranslateKeepID KeepMode(std::string_view mode) {
  if (mode == "all") return TranslateKeepID::All;
  return mode == "none" ? TranslateKeepID::None : TranslateKeepID::Default;
}

// `Snmp` and `TessikAppExport` stay unset here, as each belongs to one kind of processor.
Options CommonOptions(const ProcessorConf& conf) {
  Options options{
      .Collector = {base::HostName().value_or("undetermined"), OutboundAddress().String()},
      .App = conf.App,
      .Decode = conf.Decode,
      .Enrich = conf.Enrich,
      .OptionEnum = conf.OptionEnum,
      .IPAddr = conf.IPAddr,
      .Netif = conf.Netif,
      .Process = conf.Process,
      .SampleRate = conf.SampleRate,
      .Translate = {Precision(conf.DurationPrecision), Precision(conf.TimestampPrecision),
                    conf.PercentNorm, conf.SflowFlowsKeepSamples, KeepMode(conf.KeepIDs)},
  };
  // The copied decode group has no rows for these two, so without this step they would stay zero.
  options.Decode.DurationPrecision = options.Translate.DurationPrecision;
  options.Decode.TimestampPrecision = options.Translate.TimestampPrecision;
  return options;
}

}  // namespace

ProcessorConf ProcessorConf::Defaults() {
  ProcessorConf conf;
  for (const conf::Section& section : conf.Sections()) conf::ApplyDefaults(section.Rows);
  return conf;
}

conf::Settings ProcessorConf::Rows() {
  using conf::kHidden;
  using conf::kShown;
  // Each word must be known to ParseTimeUnit, or Precision would fall back to milliseconds.
  constexpr std::string_view kTimeUnit = "oneof=sec ds cs ms us ns";
  return {
      {"pool.size", CONF_MEMBER(PoolSize), "0", "", kShown},
      {"drop.fields", CONF_MEMBER(DropFields), "", "", kShown},
      {"stats.record.queue.size.ratio.log.interval", CONF_MEMBER(RecordQueueLogInterval), "20", "",
       kHidden},
      {"duration.precision", CONF_MEMBER(DurationPrecision), "ms", kTimeUnit, kShown},
      {"timestamp.precision", CONF_MEMBER(TimestampPrecision), "ms", kTimeUnit, kShown},
      {"percent.norm", CONF_MEMBER(PercentNorm), "100", "oneof=1 100", kShown},
      {"translate.keep.ids", CONF_MEMBER(KeepIDs), "default", "oneof=none default all", kShown},
      {"decode.sflow.flows.keep.samples", CONF_MEMBER(SflowFlowsKeepSamples), "false", "", kShown},
      {"ifa.enable", CONF_MEMBER(IfaEnable), "false", "", kShown},
  };
}

conf::Sections ProcessorConf::Sections() {
  conf::Sections sections;
  // A group missing from this list gets neither its defaults nor its settings.
  for (const conf::Settings& rows :
       {Rows(), App.Rows(), Decode.Rows(), Enrich.Rows(), OptionEnum.Rows(), IPAddr.Rows(),
        Netif.Rows(), Netif.SnmpV3Credential.Rows(), Process.Rows(), SampleRate.Rows(), Snmp.Rows(),
        TessikAppExport.Rows()}) {
    sections.push_back({"processor", rows});
  }
  return sections;
}

Options NewSnmpDataOptions(const ProcessorConf& conf) {
  Options options = CommonOptions(conf);
  options.Decode.OnlyDovrinIPFix = false;
  // Only the copy is blanked, so flow options built from the same conf keep their access settings.
  options.Netif.SnmpAccessEnable = false;
  options.Netif.SnmpAccessPath.clear();
  options.Netif.SnmpAccessRefreshRate = 0;
  options.Snmp = conf.Snmp;
  return options;
}

Options NewFlowDataOptions(const ProcessorConf& conf) {
  Options options = CommonOptions(conf);
  options.TessikAppExport = conf.TessikAppExport;
  return options;
}

}  // namespace marrowgate::jzdata
