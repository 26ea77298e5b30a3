#pragma once

#include <optional>
#include <string>

#include "jzdata/option_groups.h"
#include "jzdata/translate_options.h"

namespace marrowgate::jzdata {

/// The section "processor", which all processors share.
struct ProcessorConf {
  /// With every declared default.
  static ProcessorConf Defaults();

  conf::Settings Rows();

  /// Its own rows and those of its groups.
  conf::Sections Sections();

  int64_t PoolSize = 0;
  std::string DropFields;  ///< a processor's set-up splits it into `Process.DropFields`
  uint16_t RecordQueueLogInterval = 0;  ///< seconds
  std::string DurationPrecision;
  std::string TimestampPrecision;
  int64_t PercentNorm = 0;
  std::string KeepIDs;
  bool SflowFlowsKeepSamples = false;
  bool IfaEnable = false;
  bool FlowProcessorEnable = true;  ///< no setting: the program decides

  AppOptions App;
  DecodeOptions Decode;
  EnrichOptions Enrich;
  OptionEnumOptions OptionEnum;
  IPAddrOptions IPAddr;
  NetifOptions Netif;
  ProcessOptions Process;
  SampleRateOptions SampleRate;
  SnmpOptions Snmp;
  TessikAppExportOptions TessikAppExport;
};

/// The collector's own identity, which it stamps on records.
struct CollectorOptions {
  std::string HostName;
  std::string IPAddr;  ///< of the interface that leads to the internet
};

/// All that a processor's workers need to know. It is built once and then only read.
struct Options {
  CollectorOptions Collector;
  AppOptions App;
  DecodeOptions Decode;
  EnrichOptions Enrich;
  OptionEnumOptions OptionEnum;
  IPAddrOptions IPAddr;
  NetifOptions Netif;
  ProcessOptions Process;
  SampleRateOptions SampleRate;
  TranslateOptions Translate;
  std::optional<SnmpOptions> Snmp;
  std::optional<TessikAppExportOptions> TessikAppExport;
};

Options NewSnmpDataOptions(const ProcessorConf& conf);
Options NewFlowDataOptions(const ProcessorConf& conf);

}  // namespace marrowgate::jzdata
