/*
 * Builds the setting rows that the Elasticsearch and OpenSearch outputs share. A row ties a key to
 * a member of Conf and carries the default as text, the validation rule and whether the setting is
 * shown or hidden. An engine's Rows() calls these methods for runs of rows, adds rows of its own
 * and joins them with Concatenate. Rules refer to members by their C++ names, so renaming a member
 * means changing the rule strings as well.
 */
#include "outputs/search/conf.h"

#include "jzdata/record_type.h"

namespace marrowgate::search {
namespace {

using conf::kHidden;
using conf::kShown;

// For rows that only have to be filled in while the output is enabled. A row with a further limit
// spells out the whole rule, because a rule is a single string.
constexpr std::string_view kRequired = "required_if=Enable true";

}  // namespace

// Elasticsearch spells the overwrite key with underscores and OpenSearch with dots, hence the
// parameter. The defaults give a deadline of 2000 ms and a batch limit of 8388608 bytes, which is
// 8 * 1024 * 1024. A pool size of 0 passes min=0 and stands for the built-in number of workers.
conf::Settings Conf::LeadingRows(std::string_view overwriteKey) {
  return {
      {"enable", CONF_MEMBER(Enable), "false", "", kShown},
      {"ecs.enable", CONF_MEMBER(ECSEnable), "false", "", kShown},
      {"batch.pool.size", CONF_MEMBER(BatchPoolSize), "0", "min=0", kHidden},
      {"batch.deadline", CONF_MEMBER(BatchDeadline), "2000", kRequired, kShown},
      {"batch.max.bytes", CONF_MEMBER(BatchMaxBytes), "8388608", "required_if=Enable true,min=100",
       kShown},
      {"pool.size", CONF_MEMBER(PoolSize), "0", "min=0", kHidden},
      {"timestamp.source", CONF_MEMBER(TimestampSource), "collect",
       "required_if=Enable true,oneof=start end export collect", kShown},
      {"index.period", CONF_MEMBER(IndexPeriod), "rollover",
       "required_if=Enable true,oneof=daily weekly monthly ilm rollover", kShown},
      {"index.suffix", CONF_MEMBER(IndexSuffix), "", "", kShown},
      {"index.template.enable", CONF_MEMBER(IndexTemplateEnable), "true", "", kShown},
      {overwriteKey, CONF_MEMBER(IndexTemplateOverwrite), "true", "", kShown},
      {"addresses", CONF_MEMBER(Addresses), "127.0.0.1:9200", kRequired, kShown},
  };
}

// The three paths go together: each row requires its member as soon as one of the other two is
// set. With just the certificate given, the rows of the CA and the key fail; with all three empty,
// none does.
conf::Settings Conf::ClientCertificateRows() {
  return {
      {"client.ca.cert.filepath", CONF_MEMBER(ClientCACertFilepath), "",
       "required_with=ClientCertFilepath ClientKeyFilepath,file_if_set", kShown},
      {"client.cert.filepath", CONF_MEMBER(ClientCertFilepath), "",
       "required_with=ClientCACertFilepath ClientKeyFilepath,file_if_set", kShown},
      {"client.key.filepath", CONF_MEMBER(ClientKeyFilepath), "",
       "required_with=ClientCACertFilepath ClientCertFilepath,file_if_set", kShown},
  };
}

conf::Settings Conf::TlsRows() {
  return {
      {"tls.enable", CONF_MEMBER(TLSEnable), "false", "", kShown},
      {"tls.skip.verification", CONF_MEMBER(TLSSkipVerification), "false", "", kShown},
      {"tls.ca.cert.filepath", CONF_MEMBER(TLSCACertFilepath), "", "file_if_set", kShown},
  };
}

// The attempts include the first one, so the default of 3 allows two repeats, with a backoff
// setting of 1000 ms.
conf::Settings Conf::RetryRows(std::string_view attemptsKey) {
  return {
      {"retry.enable", CONF_MEMBER(RetryEnable), "true", "", kShown},
      {"retry.on.timeout.enable", CONF_MEMBER(RetryOnTimeoutEnable), "true", "", kShown},
      {attemptsKey, CONF_MEMBER(MaxRetries), "3", "", kShown},
      {"retry.backoff", CONF_MEMBER(RetryBackoff), "1000", kRequired, kShown},
  };
}

// Shards must be at least 1 while the output is enabled, whereas replicas carry no rule, so 0 is
// accepted for a cluster of one node.
conf::Settings Conf::TemplateRows(std::string_view policyKey) {
  return {
      {"index.template.shards", CONF_MEMBER(IndexTemplateShards), "3",
       "required_if=Enable true,min=1", kShown},
      {"index.template.replicas", CONF_MEMBER(IndexTemplateReplicas), "1", "", kShown},
      {"index.template.refresh.interval", CONF_MEMBER(IndexTemplateRefreshInterval), "20s",
       kRequired, kShown},
      {"index.template.codec", CONF_MEMBER(IndexTemplateCodec), "best_compression",
       "required_if=Enable true,oneof=default best_compression", kShown},
      {policyKey, CONF_MEMBER(IndexTemplatePolicy), "marrowgate", "", kShown},
      {"index.template.pipeline.default", CONF_MEMBER(IndexTemplatePipelineDefault), "_none",
       kRequired, kShown},
      {"index.template.pipeline.final", CONF_MEMBER(IndexTemplatePipelineFinal), "_none", kRequired,
       kShown},
  };
}

// The rule for the record types comes from the engine: OpenSearch names one, while Elasticsearch
// passes an empty rule.
conf::Settings Conf::FilterRows(std::string_view recordTypeRules) {
  return {
      {"drop.fields", CONF_MEMBER(DropFields), "", "", kShown},
      {"allowed.record.types", CONF_MEMBER(AllowedRecordTypes),
       jzdata::AllowedRecordTypes::kDefault, recordTypeRules, kShown},
  };
}

conf::Setting Conf::StorageOptimizationRow() {
  return {"storage.optimization.enable", CONF_MEMBER(StorageOptimizationEnable), "true", "",
          kShown};
}

// Keeps the order of the runs and of the rows within them. It does not look for duplicate keys, so
// the runs passed in must not overlap.
conf::Settings Conf::Concatenate(std::initializer_list<conf::Settings> runs) {
  conf::Settings rows;
  for (const conf::Settings& run : runs) rows.insert(rows.end(), run.begin(), run.end());
  return rows;
}

}  // namespace marrowgate::search
