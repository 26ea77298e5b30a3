/*
 * Turns the settings shared by line-based outputs into configuration rows, and their values into
 * options for the HTTP engine. LineRows lists the rows in a fixed order, with gaps where an output
 * puts its own. LineOptions then fills in worker counts, separator, batch and retries.
 */
#include "outputs/httpoutput/line_output.h"

#include "base/text.h"

namespace marrowgate::httpoutput {

conf::Settings LineConf::LineRows(LineRowOptions options) {
  const conf::Print print = options.Print;
  conf::Settings rows;
  const auto add = [&rows](const conf::Settings& more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  const auto addPools = [&] {
    add({{"pool.size", CONF_MEMBER(PoolSize), "0", "min=0", options.Pools},
         {"batch.pool.size", CONF_MEMBER(BatchPoolSize), "0", "min=0", options.Pools}});
  };
  // The pool rows are added once, at one of two places: right after "tls.enable", or after
  // "tls.ca.cert.filepath" and before "drop.fields".
  const bool poolsFirst = options.Order == LineRowOptions::PoolRowsAt::AfterTlsEnable;
  add({{"enable", CONF_MEMBER(Enable), "false", "", print}});
  add(options.AfterEnable);
  add({{"addresses", CONF_MEMBER(Addresses), options.Addresses, "required_if=Enable true", print}});
  add(options.AfterAddresses);
  add({{"batch.max.bytes", CONF_MEMBER(BatchMaxBytes), "8388608", "required_if=Enable true", print},
       {"batch.deadline", CONF_MEMBER(BatchDeadline), "2000", "required_if=Enable true,min=0",
        print},
       {"tls.enable", CONF_MEMBER(TLSEnable), options.TLSEnable, "", print}});
  if (poolsFirst) addPools();
  add({{"tls.skip.verification", CONF_MEMBER(TLSSkipVerification), "false", "", print},
       {"tls.ca.cert.filepath", CONF_MEMBER(TLSCACertFilepath), "", "file_if_set", print}});
  if (!poolsFirst) addPools();
  add({{"drop.fields", CONF_MEMBER(DropFields), "", "", print}});
  add(options.AfterDropFields);
  add({{"allowed.record.types", CONF_MEMBER(AllowedRecordTypes),
        jzdata::AllowedRecordTypes::kDefault, "valid_record_types", print}});
  return rows;
}

Options LineOptions(std::string_view name, std::string_view confNamespace, const LineConf& conf,
                    BatchStrategy strategy) {
  // Sizes below 1 count as unset. With both at 0 there are 2 connection and 2 batch workers;
  // PoolSize 5 alone gives 5 of each, and BatchPoolSize 3 alone gives 2 and 3.
  const int64_t poolSize = conf.PoolSize < 1 ? 2 : conf.PoolSize;
  // The newline is a prefix and no suffix is set, so records "a" and "b" make "a\nb" without a
  // final newline. HealthCheck stays empty, so a failing address keeps its turn.
  return {
      .Name = std::string(name),
      .Namespace = std::string(confNamespace),
      .Addresses = base::SplitCopy(conf.Addresses, ','),
      .BatchWorkers = conf.BatchPoolSize < 1 ? poolSize : conf.BatchPoolSize,
      .ConnectionWorkers = poolSize,
      .MaxBytes = conf.BatchMaxBytes,
      .FlushInterval = base::Millis(conf.BatchDeadline),
      .Prefix = "\n",
      .Batches = NewDefaultBatchManager(jzdata::AllowedRecordTypes(conf.AllowedRecordTypes),
                                        std::move(strategy)),
      .Transport = {conf.TLSEnable, conf.TLSSkipVerification, conf.TLSCACertFilepath},
      .Retry = std::make_shared<MaxAttemptsSameWaitIntervalStrategy>(3, base::Millis(200)),
  };
}

}  // namespace marrowgate::httpoutput
