/*
 * Measures throughput. Workers empty the subscribed queue and add each batch's size to one atomic
 * counter; a timer thread turns the counter into a rate, logs it and starts again from zero. Run
 * starts the threads, and Stop joins them.
 */
#include "outputs/monitor/monitor.h"

#include <atomic>

#include "base/thread.h"

namespace marrowgate::monitor {
namespace {

constexpr size_t kQueueCapacity = 16;

class Pool final : public base::Runner {
 public:
  Pool(const Conf& conf, std::shared_ptr<jzdata::RecordQueue> tokens, logger::Logger log)
      : conf_(conf), tokens_(std::move(tokens)), log_(std::move(log)) {}

  void Run() override {
    logger::Global().Info("Monitor Output: running");
    for (int64_t i = 0; i < conf_.WorkerPoolSize; ++i) {
      threads_.push_back(base::StartThread("monitor", [this](auto) { Count(); }));
    }
    threads_.push_back(base::Every("monitor-report", base::Seconds(conf_.Interval), [this] {
      // Reading and zeroing are one atomic step, so a batch added meanwhile counts for the next
      // interval. The division drops the remainder.
      log_.Info(fmt::format("Monitor Output: decoding rate: {} records/second",
                            recordCount_.exchange(0) / conf_.Interval));
    }));
  }

  void Stop() override {
    log_.Info("initiating shutdown");
    // Destroying a jthread joins it. The workers ignore the stop token, so this returns only once
    // PopBatch has given each of them false.
    threads_.clear();
  }

 private:
  void Count() {
    log_.Named("monitor_worker").Info("running");
    for (std::vector<jzdata::Record> batch; tokens_->PopBatch(batch, kQueueCapacity);) {
      recordCount_ += std::ssize(batch);
    }
  }

  const Conf conf_;
  const std::shared_ptr<jzdata::RecordQueue> tokens_;
  const logger::Logger log_;
  std::atomic<int64_t> recordCount_ = 0;
  // Declared last and so destroyed first, while the members that the threads use still exist.
  std::vector<std::jthread> threads_;
};

}  // namespace

conf::Settings Conf::Rows() {
  using conf::kHidden;
  return {
      {"enable", CONF_MEMBER(Enable), "false", "", kHidden},
      {"interval", CONF_MEMBER(Interval), "300", "required_if=Enable true,min=0", kHidden},
      {"eval.interval", CONF_MEMBER(EvalInterval), "5", "min=1", kHidden},
      {"worker.pool.size", CONF_MEMBER(WorkerPoolSize), "3", "min=1", kHidden},
  };
}

base::RunnerPtr Build(const Conf& conf, jzdata::OutputStreamManager& outputs,
                      const logger::Logger& log) {
  // Returns before subscribing, so that no queue is left without a reader.
  if (!conf.Enable) return nullptr;
  return std::make_unique<Pool>(conf, outputs.Subscribe("monitor", kQueueCapacity, true),
                                log.Named("monitor_pool"));
}

}  // namespace marrowgate::monitor
