#include "outputs/kafkaproducer/kafkaproducer.h"

#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <librdkafka/rdkafka.h>
#include <librdkafka/rdkafka_mock.h>

#include "base/text.h"
#include "testkit/certificates.h"
#include "testkit/child_process.h"
#include "testkit/output_rig.h"
#include "testkit/ports.h"
#include "testkit/wait.h"

namespace marrowgate::kafkaproducer {
namespace {

using jzdata::RecordType;
using testing::ElementsAre;

constexpr const char* kTopic = "marrowgate-flow-norix-1.0";
constexpr int16_t kProduceRequest = 0;

class MockCluster {
 public:
  MockCluster() {
    rd_kafka_conf_t* conf = rd_kafka_conf_new();
    rd_kafka_conf_set_log_cb(conf, nullptr);
    host_ = rd_kafka_new(RD_KAFKA_PRODUCER, conf, nullptr, 0);
    cluster_ = rd_kafka_mock_cluster_new(host_, 1);
    rd_kafka_mock_topic_create(cluster_, kTopic, 1, 1);
  }
  ~MockCluster() {
    rd_kafka_mock_cluster_destroy(cluster_);
    rd_kafka_destroy(host_);
  }

  rd_kafka_mock_cluster_t* Get() const { return cluster_; }
  std::string Brokers() const { return rd_kafka_mock_cluster_bootstraps(cluster_); }

  void FailProduceRequests(size_t count, rd_kafka_resp_err_t error) {
    const std::vector errors(count, error);
    rd_kafka_mock_push_request_errors_array(cluster_, kProduceRequest, count, errors.data());
  }

  // Each message as its key's length (-1 for none), its key and its value.
  std::multiset<std::string> Read(const std::string& topic = kTopic) const {
    const std::string text = testkit::RunCommand({"kcat", "-Ceq", "-b", Brokers(), "-t", topic,
                                                  "-f", "%K %k %s\n", "-Xfetch.wait.max.ms=10"});
    const auto lines = base::SplitCopy(text, '\n');
    return {lines.begin(), lines.end() - 1};
  }

 private:
  rd_kafka_t* host_;
  rd_kafka_mock_cluster_t* cluster_;
};

class Kafka : public testing::Test, protected MockCluster, protected testkit::OutputRig {
 protected:
  Kafka() {
    conf_.Enable = true;
    conf_.Brokers = " " + Brokers() + " ";
    conf_.ProducerFlushFrequency = 600000;
  }

  base::RunnerPtr BuildOutput(const std::stop_token& shutdown = {}) {
    return Build("default", conf_, base::AppName::Talvenor, Streams, "1.2", Metrics, Log.Logger(),
                 shutdown);
  }
  void Start() { OutputRig::Start(BuildOutput()); }
  double Sent() const { return Count("kafka_producer_messages_sent_total"); }
  double Errored() const { return Count("kafka_producer_messages_errored_total"); }

  Conf conf_ = conf::Defaults<Conf>();
};

class KafkaCodec : public Kafka, public testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Every, KafkaCodec, testing::Range(0, 5));

TEST_P(KafkaCodec, ShutdownFlushesWhatIsBuffered) {
  conf_.ProducerCompression = GetParam();
  Start();
  const auto exporter = base::IPAddress::Parse("::ffff:192.0.2.1");
  for (int i = 0; i < 500; ++i) Send(RecordType::FlowOption, {{"flow.export.ip.addr", *exporter}});
  Send(RecordType::Log, {{"a", 1}});
  Finish();

  const auto messages = Read();
  EXPECT_EQ(
      messages.count(R"(9 192.0.2.1 {"flow.export.ip.addr":"192.0.2.1","record.type":"flow"})"),
      500u);
  EXPECT_EQ(messages.count(R"(-1  {"a":1,"record.type":"log"})"), 1u);
  EXPECT_THAT(
      metrics::Exposition(Metrics.Gather()),
      testing::HasSubstr(R"(kafka_producer_messages_sent_total{application="talvenor",)"
                         R"(client_id="marrowgate",instance_name="test",)"
                         R"(message_type="record",topic="marrowgate-flow-norix-1.0"} 501)"));
}

TEST_F(Kafka, ABadRecordCostsNoOther) {
  conf_.FlatRecordEnable = false;
  conf_.RecordTypeTopicsEnable = true;
  conf_.ProducerMaxMessageBytes = 100;
  Start();
  Send(RecordType::Metric, {{"flow", 1}, {"flow.bytes", 2}});
  Send(RecordType::Metric, {{"long", std::string(100, 'x')}});
  Send(RecordType::Metric, {{"a.b", 1}});
  Finish();
  EXPECT_THAT(Read("marrowgate-metric-norix-1.0"), ElementsAre(R"(-1  {"a":{"b":1}})"));
  EXPECT_EQ(Log.Count("kafka/record-preparation-failure"), 1);
  EXPECT_EQ(Errored(), 1);
}

TEST_F(Kafka, SendsAMessageFourTimesAtMostAndOnlyAfterAnUnknownServerError) {
  conf_.Topic = "EOF";
  conf_.ProducerFlushFrequency = 0;
  Start();
  const auto send = [&](int number, int failures, rd_kafka_resp_err_t error) {
    const double errored = Errored();
    FailProduceRequests(failures, error);
    Send(RecordType::Flow, {{"flow.export.ip.addr", number}});
    return testkit::WaitFor([&] { return Errored() == errored + failures; });
  };
  ASSERT_TRUE(send(1, 4, RD_KAFKA_RESP_ERR_UNKNOWN));
  ASSERT_TRUE(send(2, 1, RD_KAFKA_RESP_ERR_INVALID_RECORD));
  ASSERT_TRUE(send(3, 3, RD_KAFKA_RESP_ERR_UNKNOWN));
  Finish();
  EXPECT_THAT(Read("EOF-1.0"),
              ElementsAre(R"(1 3 {"flow.export.ip.addr":3,"record.type":"flow"})"));
  EXPECT_EQ(Log.Count("kafka: Failed to produce message to topic EOF-1.0: "), 8);
  EXPECT_EQ(Log.Count("restart"), 0);
}

TEST_F(Kafka, ALostConnectionReplacesThePoolAndEveryRecordIsAccountedFor) {
  constexpr int kRecords = 3000;
  conf_.ProducerFlushFrequency = 5;
  conf_.ProducerFlushMessages = 50;
  conf_.ProducerRetryMax = 0;
  Start();
  FailProduceRequests(1, RD_KAFKA_RESP_ERR__TRANSPORT);
  for (int i = 0; i < kRecords; ++i) {
    Send(RecordType::Flow, {{"n", i}});
    if (i == kRecords / 2) {
      ASSERT_TRUE(Log.WaitFor("EOF error - restarting producer pool"));
    }
  }
  Finish();
  EXPECT_EQ(Log.Count("restarting instance"), 2);
  EXPECT_GT(Errored(), 0);
  EXPECT_EQ(Sent() + Errored(), kRecords);
  const auto messages = Read();
  for (int i = kRecords / 2 + 1; i < kRecords; ++i) {
    ASSERT_EQ(messages.count(fmt::format(R"(-1  {{"n":{},"record.type":"flow"}})", i)), 1u) << i;
  }
}

TEST_F(Kafka, AFullClientQueueHoldsUpTheRoad) {
  conf_.PoolSize = 1;
  conf_.ProducerFlushFrequency = 5;
  Start();
  rd_kafka_mock_broker_set_down(Get(), 1);
  const jzdata::Value large(std::string(200'000, 'x'));
  int accepted = 0;
  while (accepted < 1000 && Queue().Push(testkit::MakeRecord(RecordType::Flow, {{"a", large}}),
                                         base::Clock::now() + std::chrono::seconds(1))) {
    ++accepted;
  }
  EXPECT_LT(accepted, 1000);
  rd_kafka_mock_broker_set_up(Get(), 1);
  Finish();
  EXPECT_EQ(Sent(), accepted);
}

TEST_F(Kafka, TheBuildWaitsForABrokerOrForShutdown) {
  rd_kafka_mock_broker_set_down(Get(), 1);
  std::jthread cancelled([&](std::stop_token stop) { EXPECT_EQ(BuildOutput(stop), nullptr); });
  EXPECT_TRUE(Log.WaitFor("kafka/cannot-initialize-producer"));
  cancelled = {};

  const int failures = Log.Count("failed to initialize");
  std::jthread patient([&] { EXPECT_NE(BuildOutput(), nullptr); });
  EXPECT_TRUE(Log.WaitFor("failed to initialize", failures + 1));
  rd_kafka_mock_broker_set_up(Get(), 1);
}

TEST_F(Kafka, DeadBrokersFailTheBuildOnlyIfAllAreDead) {
  const auto dead = fmt::format("127.0.0.1:{0},127.0.0.2:{0},127.0.0.3:{0},", testkit::FreePort());
  conf_.Brokers = dead + Brokers();
  conf_.PoolSize = 8;
  conf_.Timeout = 3600;
  EXPECT_NE(BuildOutput(), nullptr);
  EXPECT_EQ(Log.Count("failed to initialize"), 0);

  conf_.Brokers = dead;
  const std::jthread hopeless([&](std::stop_token stop) { BuildOutput(stop); });
  EXPECT_TRUE(Log.WaitFor("failed to initialize"));
}

// The mock cluster has no TLS, so the peer here only completes the handshake.
TEST_F(Kafka, SpeaksTlsWithAnEncryptedKeyAndVerifiesTheBroker) {
  const testkit::Certificates& files = testkit::TestCertificates();
  const testkit::TempDir dir;
  testkit::RunCommand({"openssl", "pkcs8", "-topk8", "-scrypt", "-in", files.ClientKey, "-passout",
                       "pass:sesame", "-out", dir.Path("key")});
  conf_.Brokers = fmt::format("127.0.0.1:{}", testkit::FreePort());
  testkit::ChildProcess peer({"openssl", "s_server", "-rev", "-accept", conf_.Brokers, "-cert",
                              files.ServerCert, "-key", files.ServerKey, "-CAfile", files.CA,
                              "-Verify", "1", "-verify_return_error"});
  conf_.TLSEnable = true;
  conf_.TLSCertFile = files.ClientCert;
  conf_.TLSKeyFile = dir.Path("key");
  conf_.TLSKeyPassword = "sesame";
  conf_.TLSCaFile = files.OtherCA;
  std::jthread attempt([&](std::stop_token stop) { BuildOutput(stop); });
  EXPECT_TRUE(Log.WaitFor("certificate verify failed"));
  attempt = {};

  conf_.TLSCaFile = files.CA;
  attempt = std::jthread([&](std::stop_token stop) { BuildOutput(stop); });
  EXPECT_TRUE(peer.WaitForOutput("Peer certificate: CN = client")) << peer.Stderr() << Log.Text();
}

TEST(KafkaDeathTest, AnEmptyClientIdEndsStartUp) {
  testkit::OutputRig rig;
  Conf conf = conf::Defaults<Conf>();
  conf.Enable = true;
  conf.ClientID = "";
  EXPECT_EXIT(Build("default", conf, {}, rig.Streams, "", rig.Metrics, rig.Log.Logger(), {}),
              testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace marrowgate::kafkaproducer
