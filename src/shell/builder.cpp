/*
 * Assembles the record pipeline of one program from a table and takes it apart again. Builder::Run
 * walks kModules, starts what the program wants and keeps the runners in running_. Records then
 * pass from the processors through the writer to the outputs, over queues held in BuilderParams.
 * Stop follows that road from the inputs on, stopping a stage before it closes the queue behind
 * it. Building has another order, with the outputs ahead of the writer.
 */
#include "shell/builder.h"

#include <algorithm>

#include "inputs/snmpinput/snmp_input.h"
#include "outputs/kafkaproducer/kafkaproducer.h"
#include "processors/snmpprocessor/snmp_processor.h"

namespace marrowgate::shell {
namespace {

constexpr conf::Apps kEveryApp = conf::kTalvenor | conf::kMiravest | conf::kKestraleAll;
constexpr conf::Apps kAllButPelmora =
    conf::kTalvenor | conf::kMiravest | base::AppName::Kestrale | base::AppName::KestraleDovrin;

/// What a module is built from.
struct Site {
  BuilderParams& Params;
  // For the default copy this refers to a temporary string that lasts only until the module is
  // started, so a module that needs the name later must hold its own copy.
  const std::string& Namespace;
  const UniversalConf& Conf;
};

struct Module {
  shell::Stage Stage;
  conf::Apps WantedBy;
  std::string_view Component;  // whose namespaces it serves; empty for the global copy alone
  base::RunnerPtr (*Build)(const Site&);
};

base::RunnerPtr BuildSnmp(const Site& site) {
  BuilderParams& params = site.Params;
  return snmpinput::Build(
      site.Conf.Input.Snmp,
      {params.SnmpOperationGetResultStream, params.SnmpApplyDefinitionsStream,
       params.SnmpControlSigStream, params.MetricsProvider, params.CiscoQosCache},
      params.Logger);
}

base::RunnerPtr BuildSnmpProcessor(const Site& site) {
  BuilderParams& params = site.Params;
  // Shares the get-result queue and the QoS cache with BuildSnmp, and takes the enable switch from
  // the input's section besides its own section.
  return snmpprocessor::Build(site.Conf.Processor, site.Conf.Input.Snmp.Enable,
                              {params.SnmpOperationGetResultStream, params.RecordStream,
                               params.MetricsProvider, params.CiscoQosCache},
                              params.Logger);
}

base::RunnerPtr BuildCribl(const Site& site) {
  return cribl::Build(site.Namespace, site.Conf.Output.Cribl, site.Params.OutputStreamManager,
                      site.Params.MetricsProvider, site.Params.Logger);
}

base::RunnerPtr BuildGenericHttp(const Site& site) {
  return generic_http::Build(site.Namespace, site.Conf.Output.GenericHTTP,
                             site.Params.OutputStreamManager, site.Params.CollectorVersion,
                             site.Params.MetricsProvider, site.Params.Logger);
}

// Serves both Elasticsearch and OpenSearch, so a change here reaches both.
search::BuildParams SearchParams(const Site& site) {
  BuilderParams& params = site.Params;
  return {site.Namespace, params.ShutdownCtx, params.OutputStreamManager, params.MetricsProvider,
          params.Logger,  params.AppTypes,    params.CollectorVersion};
}

base::RunnerPtr BuildElasticsearch(const Site& site) {
  return elasticsearch::Build(site.Conf.Output.Elasticsearch, SearchParams(site));
}

base::RunnerPtr BuildOpensearch(const Site& site) {
  return opensearch::Build(site.Conf.Output.Opensearch, SearchParams(site));
}

base::RunnerPtr BuildSplunk(const Site& site) {
  return splunk::Build(site.Namespace, site.Conf.Output.Splunk, site.Params.OutputStreamManager,
                       site.Params.MetricsProvider, site.Params.Logger);
}

base::RunnerPtr BuildKafka(const Site& site) {
  BuilderParams& params = site.Params;
  return kafkaproducer::Build(site.Namespace, site.Conf.Output.Kafka, params.AppName,
                              params.OutputStreamManager, params.CollectorVersion,
                              params.MetricsProvider, params.Logger, params.ShutdownCtx);
}

base::RunnerPtr BuildMonitor(const Site& site) {
  return monitor::Build(site.Conf.Output.Monitor, site.Params.OutputStreamManager,
                        site.Params.Logger);
}

base::RunnerPtr BuildStdout(const Site& site) {
  return stdoutput::Build(site.Conf.Output.Stdout, site.Params.OutputStreamManager,
                          site.Params.Logger);
}

base::RunnerPtr BuildWriter(const Site& site) {
  return writer::Build(site.Conf.Writer, site.Params.RecordStream, site.Params.OutputStreamManager,
                       site.Params.Logger);
}

// In the order of building, which for outputs is the order in which the writer serves them.
constexpr Module kModules[] = {
    {Stage::Input, conf::kTalvenor, "", BuildSnmp},
    {Stage::Processor, conf::kTalvenor, "", BuildSnmpProcessor},
    {Stage::Output, kAllButPelmora, "OUTPUT_CRIBL", BuildCribl},
    {Stage::Output, kEveryApp, "OUTPUT_GENERIC_HTTP", BuildGenericHttp},
    {Stage::Output, kAllButPelmora, "OUTPUT_ELASTICSEARCH", BuildElasticsearch},
    {Stage::Output, kEveryApp, "OUTPUT_OPENSEARCH", BuildOpensearch},
    {Stage::Output, kAllButPelmora, "OUTPUT_SPLUNK", BuildSplunk},
    {Stage::Output, kAllButPelmora, "OUTPUT_KAFKA", BuildKafka},
    {Stage::Output, kEveryApp, "OUTPUT_MONITOR", BuildMonitor},
    {Stage::Output, kEveryApp, "OUTPUT_STDOUT", BuildStdout},
    {Stage::Writer, kEveryApp, "", BuildWriter},
};

}  // namespace

bool Builder::Run() {
  const auto start = [this](const Module& module, const std::string& word,
                            const UniversalConf& conf) {
    // Asked before each module. As the writer is last in the table, a stop at an earlier point
    // leaves it out, which is the case that Stop looks for with hasWriter.
    if (params_.ShutdownCtx.stop_requested()) return;
    // Build may return null, and such a module is neither run nor recorded, so Stop does not meet
    // it.
    if (base::RunnerPtr runner = module.Build({params_, word, conf})) {
      runner->Run();
      running_.push_back({module.Stage, std::move(runner)});
    }
  };
  for (const Module& module : kModules) {
    if (!module.WantedBy.Has(params_.AppName)) continue;
    start(module, std::string(conf::kDefaultNamespace), confs_.Default);
    // With two namespaces for OUTPUT_KAFKA, a program that wants Kafka gets up to three Kafka
    // modules: one for the default copy, then one for each namespace.
    for (const auto& [owner, copy] : confs_.Namespaces) {
      if (owner.Component == module.Component) start(module, owner.Namespace, copy);
    }
  }
  // Asked once more, as a signal may arrive after the last module was started; the caller must not
  // report readiness then.
  return !params_.ShutdownCtx.stop_requested();
}

void Builder::Stop() {
  const logger::Logger log = logger::Global();
  const auto close = [&](base::QueueBase& queue, std::string_view label) {
    if (const size_t size = queue.Size(); size > 0) log.Debug(fmt::format("{} - {}", label, size));
    queue.Close();
  };

  // After a signal during start-up there is no writer, and nobody to drain the processors' records.
  const bool hasWriter = std::ranges::count(running_, Stage::Writer, &Running::Stage) > 0;
  if (!hasWriter) params_.RecordStream.Close();

  StopStage(Stage::Input);
  close(params_.SnmpOperationGetResultStream, "snmpOperationGetResultStream len");
  StopStage(Stage::Processor);
  // Without a writer this is the second Close of the same queue, so Close has to tolerate a
  // repeat.
  close(params_.RecordStream, "recordStream len");
  StopStage(Stage::Writer);
  // The output queues close only after the writer's Stop, because the writer is what fills them.
  // Each of them is closed before the first output is stopped.
  for (int i = 0;
       const jzdata::OutputStream& output : params_.OutputStreamManager.OutputStreams()) {
    close(*output.Stream, fmt::format("outputStream len [index {}]", i++));
  }
  StopStage(Stage::Output);
}

// Stops the modules of one stage in the order in which they were started. A stage without running
// modules is no error, as start-up may have been cut short.
void Builder::StopStage(Stage stage) {
  for (const Running& module : running_) {
    if (module.Stage == stage) module.Runner->Stop();
  }
}

}  // namespace marrowgate::shell
