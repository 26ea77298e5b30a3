/*
 * Turns settings and an engine's profile into a running HTTP output. Build settles the naming
 * first, because the bootstrap plan and the batch manager must agree on it. The plan is made
 * before any address is resolved, so a template that cannot be generated ends the start before the
 * cluster is contacted. Only a prepared cluster gets an output and a stream subscription.
 */
#include "outputs/search/output.h"

#include <algorithm>

#include "outputs/search/batch_manager.h"
#include "outputs/search/bootstrap.h"
#include "outputs/search/health_check.h"
#include "outputs/search/templates/snmp_template.h"

namespace marrowgate::search {
namespace {

using templates::IndexPeriod;

bool PollsSnmp(const BuildParams& params) {
  return std::ranges::count(params.AppTypes, base::AppType::Snmp) > 0;
}

// Shared by the failures of planning and of address resolution: a profile named "x" gives
// "x/cannot-bootstrap-client".
std::string ClientCode(const Profile& profile) {
  return fmt::format("{}/cannot-bootstrap-client", profile.Name);
}

// Storage optimization overrules the configured period: "daily" together with it becomes Rollover,
// and the log says so. Without it the parsed period stands, which is None for an unknown word.
templates::Naming ResolveNaming(const Conf& conf, const logger::Logger& log) {
  IndexPeriod period = templates::ParseIndexPeriod(conf.IndexPeriod);
  if (conf.StorageOptimizationEnable && conf.IndexPeriod != "rollover") {
    log.Warn(
        "Overriding index period to rollover. Storage optimization is only supported for index "
        "period rollover");
    period = IndexPeriod::Rollover;
  }
  return {conf.ECSEnable ? templates::SchemaType::Ecs : templates::SchemaType::Norix, period,
          conf.IndexSuffix};
}

// The lifecycle kind and the auto-create permission come from the profile, because they belong to
// the engine. The naming comes in resolved, so an overridden period reaches the templates too.
templates::IndexTemplateParams TemplateParams(const Profile& profile, const Conf& conf,
                                              const templates::Naming& naming) {
  return {
      .Naming = naming,
      .Shards = conf.IndexTemplateShards,
      .Replicas = conf.IndexTemplateReplicas,
      .RefreshInterval = conf.IndexTemplateRefreshInterval,
      .Codec = conf.IndexTemplateCodec,
      .PipelineDefault = conf.IndexTemplatePipelineDefault,
      .PipelineFinal = conf.IndexTemplatePipelineFinal,
      .Lifecycle = profile.Lifecycle,
      .PolicyID = conf.IndexTemplatePolicy,
      .AllowAutoCreate = profile.AllowAutoCreate,
      .TSDSEnable = conf.TSDSEnable,
      .StorageOptimizationEnable = conf.StorageOptimizationEnable,
      .SyntheticSourceEnable = conf.IndexTemplateSyntheticSourceEnable,
  };
}

// Works out what to install without a request to the cluster. The index templates are made first,
// because the rows they are composed of decide which component templates are needed.
BootstrapParams PlanBootstrap(const Profile& profile, const Conf& conf,
                              const templates::Naming& naming, const BuildParams& params) {
  // Unwraps a result or logs its error as fatal. The dereference below relies on Fatal not
  // returning, since a failed result has no value to move out.
  const auto orEnd = [&](auto result, std::string_view message) {
    if (!result)
      params.Log.Fatal(message, {{"code", ClientCode(profile)}, {"reason", result.error()}});
    return std::move(*result);
  };
  BootstrapParams plan{conf.IndexTemplateEnable, conf.IndexTemplateOverwrite};
  // With daily, weekly, monthly or undated names the policy id keeps its default, unless TSDS is
  // on.
  if (naming.Period == IndexPeriod::Rollover || conf.TSDSEnable)
    plan.PolicyID = conf.IndexTemplatePolicy;
  plan.IndexTemplates = MakeIndexTemplates(jzdata::AllowedRecordTypes(conf.AllowedRecordTypes),
                                           params.AppTypes, TemplateParams(profile, conf, naming));
  // Stays empty unless SNMP is polled; Build has by then made sure that the directory is set. The
  // generator copies the text, so a local is enough.
  std::string generated;
  if (PollsSnmp(params)) {
    generated = orEnd(
        templates::ReadSnmpInputComponentTemplate(conf.SnmpInputObjectDefsDirPath, conf.TSDSEnable),
        "failed to create snmp component templates");
  }
  plan.ComponentTemplates = orEnd(GenerateComponentTemplates(plan.IndexTemplates, generated),
                                  "failed to create component templates");
  return plan;
}

httpoutput::Options EngineOptions(const Profile& profile, const Conf& conf, const Cluster& cluster,
                                  const templates::Naming& naming, const BuildParams& params) {
  // A size below 1 becomes 2. The number applies to both kinds of worker, so 4 means four batch
  // workers and four connection workers.
  const int64_t poolSize = conf.PoolSize < 1 ? 2 : conf.PoolSize;
  // The batch manager takes one application type. With several, or with none, it gets Flow.
  const base::AppType app =
      params.AppTypes.size() == 1 ? params.AppTypes.front() : base::AppType::Flow;
  const httpoutput::RetrySettings retry{conf.RetryEnable, conf.RetryOnTimeoutEnable,
                                        base::Millis(conf.RetryBackoff), conf.MaxRetries};
  return {
      .Name = std::string(profile.Name),
      .Namespace = std::string(params.Namespace),
      .Addresses = cluster.Addresses,
      .BatchWorkers = poolSize,
      .ConnectionWorkers = poolSize,
      .MaxBytes = conf.BatchMaxBytes,
      .FlushInterval = base::Millis(conf.BatchDeadline),
      .Prefix = "\n",
      .Suffix = "\n",
      .Batches = NewBatchManager(conf, cluster, naming, app, params.CollectorVersion),
      .Transport = cluster.Transport,
      // The service that takes signed requests does not answer at its root.
      .HealthCheck =
          cluster.Auth.IsAWSAuth() ? std::nullopt : std::optional(NewHealthcheckManager(cluster)),
      .Retry = std::make_shared<httpoutput::ConfigurableRetryStrategy>(retry),
  };
}

}  // namespace

base::RunnerPtr Build(const Profile& profile, const Conf& conf, const BuildParams& params) {
  // A disabled output is a null runner, and none of its other settings are looked at.
  if (!conf.Enable) return nullptr;
  const logger::Logger& log = params.Log;
  // Must come before the planning, which reads this directory whenever SNMP is among the
  // application types.
  if (PollsSnmp(params) && conf.SnmpInputObjectDefsDirPath.empty()) {
    log.Panic("failed to instantiate config",
              {{"code", fmt::format("{}/conf-error", profile.Name)},
               {"reason", "missing snmp input object definition directory path"}});
  }
  const templates::Naming naming = ResolveNaming(conf, log);
  const BootstrapParams plan = PlanBootstrap(profile, conf, naming, params);
  // Dereferenced from here on, which relies on the Panic below not returning.
  const Result<Cluster> cluster = ResolveCluster(conf, log);
  if (!cluster) {
    log.Panic(fmt::format("failed to get {} addresses", profile.Name),
              {{"code", ClientCode(profile)}, {"reason", cluster.error()}});
  }
  // Has to succeed before the output exists, so that no record is taken from the streams for a
  // cluster without its templates.
  if (const Result<> prepared = RunBootstrap(profile, *cluster, plan, params.ShutdownCtx, log);
      !prepared) {
    log.Panic(profile.FatalMessage, {{"code", profile.FatalCode}, {"reason", prepared.error()}});
  }
  // Kept in a variable because the subscription below uses its name: stream and output go by the
  // same one.
  const httpoutput::Options options = EngineOptions(profile, conf, *cluster, naming, params);
  return NewHttpOutput(options, params.Streams.Subscribe(options.Name), params.Metrics, log);
}

}  // namespace marrowgate::search
