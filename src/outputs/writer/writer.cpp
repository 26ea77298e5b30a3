/*
 * Copies records from one queue to every output queue with a pool of worker threads. Each worker
 * takes a batch and pushes it to the outputs in turn, so a push that blocks keeps that worker from
 * the later outputs and from the next batch. With several workers, batches can overtake one
 * another. The record queue must be closed before Stop, because workers end only when it gives no
 * further batch.
 */
#include "outputs/writer/writer.h"

#include <algorithm>

#include "base/thread.h"

namespace marrowgate::writer {
namespace {

using jzdata::OutputStream;
using jzdata::Record;

constexpr int64_t kDefaultPoolSize = 2;

class Pool final : public base::Runner {
 public:
  Pool(int64_t size, jzdata::RecordQueue& records, std::vector<OutputStream> outputs,
       logger::Logger log)
      : size_(size), records_(records), outputs_(std::move(outputs)), log_(std::move(log)) {
    for (const OutputStream& output : outputs_) {
      // Points into the member, not into the parameter, which has been moved from.
      if (!output.IsUtility) lastNormal_ = &output;
    }
  }

  void Run() override {
    for (int64_t i = 0; i < size_; ++i) {
      workers_.push_back(base::StartThread("writer", [this](auto) { ProcessNFlowRecords(); }));
    }
  }

  void Stop() override {
    log_.Info("initiating shutdown");
    // Destroying the threads joins them, so this waits for the batches still in hand.
    workers_.clear();
  }

 private:
  void ProcessNFlowRecords() const {
    log_.Info("running");
    std::vector<Record> batch;
    std::vector<Record> handed;
    while (records_.PopBatch(batch, jzdata::kRecordBatch)) {
      // Kept because the swap below empties the batch, and a utility output may come later.
      const size_t count = batch.size();
      for (const OutputStream& output : outputs_) {
        handed.clear();
        if (output.IsUtility) {
          // A utility output gets blank records, equal in number to the batch.
          handed.resize(count);
        } else if (&output == lastNormal_) {
          // No later output needs the contents, so one copy is saved. With normal outputs A and B,
          // A gets clones and B the originals.
          handed.swap(batch);
        } else {
          std::ranges::transform(batch, std::back_inserter(handed), &Record::Clone);
        }
        output.Stream->PushBatch(handed);
      }
    }
  }

  const int64_t size_;
  jzdata::RecordQueue& records_;
  const std::vector<OutputStream> outputs_;
  const OutputStream* lastNormal_ = nullptr;  // gets the records themselves; the others get clones
  const logger::Logger log_;
  std::vector<std::jthread> workers_;
};

}  // namespace

conf::Settings Conf::Rows() {
  return {{"pool.size", CONF_MEMBER(WriterPoolSize), "0", "min=0", conf::kHidden}};
}

base::RunnerPtr Build(const Conf& conf, jzdata::RecordQueue& records,
                      const jzdata::OutputStreamManager& outputs, const logger::Logger& log) {
  // The default setting of 0 selects two workers.
  const int64_t size = conf.WriterPoolSize < 1 ? kDefaultPoolSize : conf.WriterPoolSize;
  return std::make_unique<Pool>(size, records, outputs.OutputStreams(), log.Named("writer_pool"));
}

}  // namespace marrowgate::writer
