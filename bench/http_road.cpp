// Links: generic_http writer testkit
//
// The CPU that a record costs from the record queue to an HTTP receiver, against that of its JSON
// alone. The receiver is another process, and making the records is not counted.
#include <sys/socket.h>
#include <unistd.h>

#include "base/file_descriptor.h"
#include "jzdata/json_encoder.h"
#include "measure.h"
#include "outputs/generic_http/generic_http.h"
#include "outputs/writer/writer.h"
#include "testkit/http_stub.h"
#include "testkit/output_rig.h"
#include "testkit/results.h"

namespace marrowgate::bench {
namespace {

using jzdata::Record;
using jzdata::Value;

constexpr size_t kRecords = 10'000;  // a round
constexpr int kWarmUpRounds = 20;    // they outlast the output's start delay
constexpr int kMeasuredRounds = 100;
constexpr size_t kBodyBytes = 8 << 20;

// It ends when this process closes its side of the socket pair.
class Receiver {
 public:
  Receiver() {
    int ends[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    line_ = base::FileDescriptor(ends[0]);
    if (fork() == 0) {
      line_ = {};
      const testkit::HttpStub stub({}, {.KeepRequests = false});
      std::ignore = base::WriteAll(ends[1], stub.Address(), "parent");
      shutdown(ends[1], SHUT_WR);
      std::ignore = base::ReadAll(ends[1], "parent");
      _exit(0);
    }
    close(ends[1]);
    address_ = testkit::Must(base::ReadAll(line_.Get(), "receiver"));
  }

  const std::string& Address() const { return address_; }

 private:
  base::FileDescriptor line_;
  std::string address_;
};

// 80 fields in the mix of a flow record.
std::vector<Record> MakeRecords() {
  std::vector<jzdata::FieldName> names;
  for (int i = 0; i < 79; ++i) {
    names.push_back(jzdata::FieldName::Intern(fmt::format("flow.group{}.field.name{}", i % 9, i)));
  }
  std::vector<Record> records;
  for (uint64_t n = 0; n < kRecords; ++n) {
    jzdata::RecordFields& fields = records.emplace_back(jzdata::RecordType::Flow).Fields;
    fields.Set("flow.collect.timestamp"_field, 1709812800000 + n);
    for (uint64_t i = 0; i < names.size(); ++i) {
      fields.Set(names[i], i % 10 == 0  ? Value(base::IPAddress::FromNumber(n * 7919 + i, 4))
                           : i % 10 < 4 ? Value::Static("an enumerated name")
                                        : Value(n * i >> i % 16));
    }
  }
  return records;
}

double OwnThreadNanos() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The same records are first encoded here and then sent down the road, whose threads are all the
// others. So both figures are means over the same seconds, and the machine's moods touch both.
void Measure(const std::string& address) {
  testkit::OutputRig rig;
  jzdata::RecordQueue queue(256);
  auto conf = conf::Defaults<generic_http::Conf>();
  conf.Enable = true;
  conf.Addresses = address;
  rig.Start(generic_http::Build("default", conf, rig.Streams, "", rig.Metrics, {}));
  const base::RunnerPtr writer = writer::Build({}, queue, rig.Streams, {});
  writer->Run();

  jzdata::JsonEncoder encoder;
  base::Buffer body;
  double encoding = 0;
  double road = 0;
  for (int round = -kWarmUpRounds; round < kMeasuredRounds; ++round) {
    if (round == 0) road = OwnThreadNanos() - CpuNanos();
    std::vector<Record> records = MakeRecords();
    const double start = OwnThreadNanos();
    for (const Record& record : records) {
      if (body.Size() > kBodyBytes) body.Clear();
      Keep(encoder.AppendFlat(body, record.Fields));
    }
    if (round >= 0) encoding += OwnThreadNanos() - start;
    queue.PushBatch(records);
  }
  road += CpuNanos() - OwnThreadNanos();
  queue.Close();
  writer->Stop();
  rig.Finish();
  if (rig.Count("outputs_records_sent_total") != (kWarmUpRounds + kMeasuredRounds) * kRecords) {
    throw std::runtime_error("records were lost");
  }

  Report("JSON of a record of 80 fields", encoding / (kMeasuredRounds * kRecords));
  Report("record queue, writer, generic HTTP output, socket", road / (kMeasuredRounds * kRecords));
  ReportAtMost("the road to an HTTP receiver / JSON alone", road / encoding, 3);
}

}  // namespace
}  // namespace marrowgate::bench

int main() {
  const marrowgate::bench::Receiver receiver;
  marrowgate::bench::Measure(receiver.Address());
}
