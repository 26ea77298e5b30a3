#include "outputs/httpoutput/line_output.h"

#include "base/text.h"

namespace marrowgate::httpoutput {

Options LineOptions(std::string_view name, std::string_view confNamespace, const LineConf& conf,
                    BatchStrategy strategy) {
  const int64_t poolSize = conf.PoolSize < 1 ? 2 : conf.PoolSize;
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
