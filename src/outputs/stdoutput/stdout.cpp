/*
 * Takes batches of records from its own queue on a single thread and writes them to standard
 * output as JSON. The allowed records of a batch are encoded into one buffer, which is written
 * once per batch. Only that thread uses the encoder and the buffers, so they need no lock. A
 * failure is logged and the loop goes on. The queue must be closed before Stop, which waits for
 * the thread to finish.
 */
#include "outputs/stdoutput/stdout.h"

#include "base/json_text.h"
#include "base/process.h"
#include "base/thread.h"
#include "jzdata/json_encoder.h"

namespace marrowgate::stdoutput {
namespace {

constexpr size_t kQueueCapacity = 16;

class Stdout final : public base::Runner {
 public:
  Stdout(const Conf& conf, std::shared_ptr<jzdata::RecordQueue> records, logger::Logger log)
      : pretty_(conf.Format == "json_pretty"),
        allowed_(conf.AllowedRecordTypes),
        records_(std::move(records)),
        log_(std::move(log)) {}

  void Run() override {
    log_.Info("running");
    // The stop token is ignored: the thread ends only when the queue gives no further batch.
    consumer_ = base::StartThread("stdout", [this](auto) { ProcessNFlowRecords(); });
  }

  void Stop() override {
    log_.Info("shutdown");
    // Replacing the thread joins the old one, so this returns after the remaining records are
    // written.
    consumer_ = {};
  }

 private:
  void ProcessNFlowRecords() {
    for (std::vector<jzdata::Record> batch; records_->PopBatch(batch, jzdata::kRecordBatch);) {
      documents_.Clear();
      for (jzdata::Record& record : batch) {
        if (allowed_.IsAllowed(record.Type)) Report(Encode(record));
      }
      Report(base::WriteStdout(documents_.View()));
    }
  }

  Result<> Encode(jzdata::Record& record) {
    record.MergeTags();
    compact_.Clear();
    // Compact output goes straight behind the earlier records of the batch, so a failed encoding
    // must leave nothing in the buffer. Pretty output needs the compact text first, as the source
    // for the indenting.
    RETURN_IF_ERROR(encoder_.AppendNested(pretty_ ? compact_ : documents_, record.Fields));
    if (pretty_) base::AppendIndentedJson(documents_, compact_.View(), "    ");
    documents_.Append('\n');
    return {};
  }

  void Report(const Result<>& outcome) const {
    if (outcome) return;
    // A nesting conflict arises when one name is both a value and a parent, such as "flow.src"
    // beside "flow.src.ip.addr".
    if (outcome.error().Is(jzdata::JsonEncoder::kNestingConflict)) {
      log_.Error("failed to convert record from dot map to nested map",
                 {{"code", "stdout/dot-map-to-nest-failure"}, {"reason", outcome.error()}});
    } else {
      log_.Error("failed to encode record to json",
                 {{"code", "stdout/json-encoding-failure"}, {"reason", outcome.error()}});
    }
  }

  const bool pretty_;
  const jzdata::AllowedRecordTypes allowed_;
  const std::shared_ptr<jzdata::RecordQueue> records_;
  const logger::Logger log_;
  jzdata::JsonEncoder encoder_;
  base::Buffer compact_;
  base::Buffer documents_;
  // Declared last so that it is destroyed, and thereby joined, before the queue, encoder and
  // buffers that the thread uses.
  std::jthread consumer_;
};

}  // namespace

conf::Settings Conf::Rows() {
  using conf::kShown;
  return {
      {"enable", CONF_MEMBER(Enable), "false", "", kShown},
      {"format", CONF_MEMBER(Format), "json_pretty",
       "required_if=Enable true,oneof=json_pretty json ''", kShown},
      {"allowed.record.types", CONF_MEMBER(AllowedRecordTypes),
       jzdata::AllowedRecordTypes::kDefault, "valid_record_types", kShown},
  };
}

base::RunnerPtr Build(const Conf& conf, jzdata::OutputStreamManager& outputs,
                      const logger::Logger& log) {
  if (!conf.Enable) return nullptr;
  return std::make_unique<Stdout>(conf, outputs.Subscribe("stdout", kQueueCapacity),
                                  log.Named("stdout_output"));
}

}  // namespace marrowgate::stdoutput
