#pragma once

#include <string>

#include "base/app.h"
#include "conf/loader.h"
#include "inputs/snmpinput/conf.h"
#include "jzdata/options.h"
#include "outputs/cribl/cribl.h"
#include "outputs/generic_http/generic_http.h"
#include "outputs/kafkaproducer/conf.h"
#include "outputs/monitor/monitor.h"
#include "outputs/search/elasticsearch/elasticsearch.h"
#include "outputs/search/opensearch/opensearch.h"
#include "outputs/splunk/splunk.h"
#include "outputs/stdoutput/stdout.h"
#include "outputs/writer/writer.h"
#include "shell/sibling_confs.h"

namespace marrowgate::shell {

inline constexpr std::string_view kEnvPrefix = "JZ";

/// The configuration of a program: a few settings of its own, and a section for every component of
/// the suite, whether this program starts it or not.
struct UniversalConf {
  explicit UniversalConf(base::AppName app) : App(app) {}

  /// The declared defaults, with this program's overrides.
  UniversalConf NewDefaultConf() const;

  conf::Settings Rows();

  /// In the order of validation and printing.
  conf::Sections Sections();

  base::AppName App;
  int64_t RecordStreamMaxSize = 0;
  int64_t UDPPacketStreamMaxSize = 0;
  int64_t CloudFlowLogStreamMaxSize = 0;
  int64_t OTLPTraceStreamMaxSize = 0;
  int64_t SNMPOperationGetResultStreamMaxSize = 0;
  std::string MetadataFilename;
  std::string FlowDataPath;
  int64_t MetricsInterval = 0;  ///< seconds

  struct {
    snmpinput::Conf Snmp;
    TrapInputConf Trap;
    FlowBenchmarkConf FlowBenchmark;
  } Input;
  FlowServerConf FlowServer;
  jzdata::ProcessorConf Processor;
  TrapProcessorConf Trap;
  struct {
    cribl::Conf Cribl;
    generic_http::Conf GenericHTTP;
    elasticsearch::Conf Elasticsearch;
    opensearch::Conf Opensearch;
    splunk::Conf Splunk;
    kafkaproducer::Conf Kafka;
    monitor::Conf Monitor;
    stdoutput::Conf Stdout;
  } Output;
  writer::Conf Writer;
};

using NamespacedConf = conf::NamespacedConf<UniversalConf>;

/// The components that take namespaces, from environment form to key path.
std::map<std::string, std::string> NamespacedComponents();

Result<NamespacedConf> NewUniversalConf(base::AppName app, const base::Yaml& file,
                                        base::Environment environment);

/// From the process environment, and the file at `path` unless that is empty.
Result<NamespacedConf> ReadUniversalConf(base::AppName app, const std::string& path);

}  // namespace marrowgate::shell
