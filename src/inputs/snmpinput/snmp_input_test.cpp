/*
 * Runs the whole input against scripted agents on loopback addresses and, in one test, against a
 * real SNMP daemon. A test writes definition files to the lab, constructs an Input, which starts
 * polling at once, and then watches the result queue, the log, the metrics and the requests that
 * the agent recorded. Destroying an Input stops it, so tests of a restart put the first run in its
 * own scope and let the second find the state directory of the same lab. An agent's Script decides
 * which datagrams answer a request.
 */
#include "inputs/snmpinput/snmp_input.h"

#include <gmock/gmock.h>

#include "base/files.h"
#include "base/text.h"
#include "metrics/groups.h"
#include "testkit/captured_log.h"
#include "testkit/results.h"
#include "testkit/scripted_agent.h"
#include "testkit/snmp_lab.h"
#include "testkit/snmpd.h"
#include "testkit/wait.h"

namespace marrowgate::snmpinput {
namespace {

using snmp::Packet;
using snmptype::SnmpOpGetResult;
using snmptype::Status;
using testing::HasSubstr;
using testing::Not;
using testkit::ErrorOf;
using testkit::ScriptedAgent;
using testkit::SnmpLab;
using testkit::WaitFor;
using Datagrams = ScriptedAgent::Datagrams;

// For devices whose requests are meant to go unanswered.
const std::string kImpatient = "timeout: 400, retries: 1";
// For those that are meant to stay under way.
const std::string kPatient = "timeout: 600000";

// Written as Next builds them: the object's definition name and the instance's index, joined
// without a separator.
constexpr std::string_view kSystem = "SNMPv2-MIB::system.0";
constexpr std::string_view kFirst = "IF-MIB::ifEntry.1";
constexpr std::string_view kSecond = "IF-MIB::ifEntry.2";
constexpr std::string_view kThird = "IF-MIB::ifEntry.3";
constexpr std::string_view kDiscovered = "completed discovery for device";

// Judges a request by its first binding. The prefix is that of the standard interfaces group,
// under which ifEntry lies.
bool AsksForInterfaces(const Packet& request) {
  return request.VarBinds.at(0).OID.StartsWith(snmp::OID::Literal(".1.3.6.1.2.1.2"));
}
bool IsInterfacePoll(const Packet& request) {
  return request.Type == snmp::PduType::Get && AsksForInterfaces(request);
}
// A poll asks for known instances with Get, so the other request types under this prefix count as
// discovery walks.
bool IsInterfaceWalk(const Packet& request) {
  return request.Type != snmp::PduType::Get && AsksForInterfaces(request);
}

// The empty list leaves the request unanswered. The agent still records it, so tests can count the
// requests that were lost.
auto Lose(bool (*lost)(const Packet&)) {
  return [lost](const Packet& request, const Packet& answer) {
    return lost(request) ? Datagrams() : Datagrams{ScriptedAgent::Encode(answer)};
  };
}

// The state directory belongs to the lab, so a second Input made from the same lab resumes what
// the first one saved.
Conf ConfOf(const SnmpLab& lab) {
  auto conf = conf::Defaults<Conf>();
  conf.Definitions = {lab.Path("defaults"), lab.Path("devices"), lab.Path("device_groups"),
                      lab.Path("object_groups"), lab.Path("objects")};
  conf.PersistDirectoryPath = lab.Path("state");
  return conf;
}

/// One run of the input, and the other ends of its queues.
struct Input {
  explicit Input(const Conf& conf, size_t resultCapacity = 1024) : Results(resultCapacity) {
    Runner = testkit::Must(New(conf, {Results, Applies, Signals, Provider, Qos}, Log.Logger()));
    Runner->Run();
  }
  explicit Input(const SnmpLab& lab) : Input(ConfOf(lab)) {}

  // The queue is closed before Stop because nobody pops from it any more. Some tests have stopped
  // the runner themselves, so Stop may run twice. The log is printed on a failed check and also
  // while an exception unwinds, such as the one Next throws, which is not yet recorded as a
  // failure at this point.
  ~Input() {
    Results.Close();
    Runner->Stop();
    if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0) std::cerr << Log.Text();
  }

  /// The next result, made after this call, of an instance or with a status such as "up".
  SnmpOpGetResult Next(std::string_view wanted, std::string_view ip = "127.0.0.1") {
    // Results queued before the call are too old and are dropped, and so are those for other
    // names. A caller that waits for one instance thereby uses up the results of the rest.
    const base::Time start = base::Now();
    const base::Instant deadline = base::Clock::now() + testkit::kPatience;
    while (auto result = Results.Pop(deadline)) {
      const auto& instance = result->Instance;
      // A result without an instance reports a device's status, and is matched by that status
      // instead.
      const std::string name = instance ? instance->Object()->ObjectDefName + instance->Index()
                                        : std::string(String(result->DeviceStatus));
      if (name == wanted && result->DeviceID.IP == ip && result->Time >= start) return *result;
    }
    throw std::runtime_error(fmt::format("no result for {}", wanted));
  }

  Result<> Apply(bool force = false) {
    snmptype::ApplyDefinitionsRequest request{force};
    // Taken before the move below, which carries the promise off to the queue. The wait for the
    // answer ends when the apply thread has set it.
    auto answer = request.Answer.get_future();
    Applies.Push(std::move(request));
    return answer.get();
  }

  void Rediscover(uint16_t port) {
    Signals.Push({{"127.0.0.1", port}, snmptype::ControlSignalType::DeviceRediscover});
  }

  // Waits until both numbers match in the same check. The lab's usual device has 3 instances,
  // system.0 and two interfaces, so a third interface makes 4.
  [[nodiscard]] bool Schedules(int devices, int instances) {
    return WaitFor([&] {
      return Metrics.DevicesScheduledTotal.Value() == devices &&
             Metrics.ObjectsScheduledTotal.Value() == instances;
    });
  }

  // Runner comes last of these members because it holds references to the queues, the provider and
  // the cache, and must be destroyed before them.
  testkit::CapturedLog Log;
  snmptype::GetResultQueue Results;
  snmptype::ApplyDefinitionsQueue Applies{0};
  snmptype::ControlSignalQueue Signals{4};
  metrics::Provider Provider{"talvenor", "test"};
  metrics::SnmpInputMetrics Metrics{Provider};
  ciscoqoscache::CiscoQosCache Qos;
  base::RunnerPtr Runner;
};

std::vector<std::string> FieldNames(const SnmpOpGetResult& result) {
  std::vector<std::string> names;
  // The number of names gathered so far is also the position of the binding, so the fourth binding
  // is looked up with 3.
  for (const snmp::VarBind& binding : result.VarBinds)
    names.push_back(result.Instance->Find(binding.OID, names.size())->Processor.AttributeName);
  return names;
}

class SnmpInputTest : public testing::Test {
 protected:
  // Replaces the devices file, so a second call redefines the same device instead of adding one.
  void Define(std::string_view more = "") { Lab.SetDevices(SnmpLab::Device(Agent.Port(), more)); }

  SnmpLab Lab;
  ScriptedAgent Agent;
};

TEST_F(SnmpInputTest, AuthenticatesWithTheFirstCommunityThatWorksThenDiscoversAndPolls) {
  Define(kImpatient + ", communities: [wrong, public, spare]");
  Input input(Lab);

  const SnmpOpGetResult result = input.Next(kSecond);
  EXPECT_THAT(FieldNames(result), testing::ElementsAre("netif.descr", "netif.bandwidth.bw",
                                                       "netif.bytes.in", "netif.bytes.out"));
  EXPECT_EQ(result.VarBinds[3].Value, jzdata::Value(20U));
  EXPECT_EQ(result.Instance->Object()->IndexDef.at(0).Name, "netif");
  input.Next(kSystem);
  EXPECT_GT(input.Next("up").Latency, base::Duration::zero());
  EXPECT_TRUE(input.Schedules(1, 3));
  // One attempt for "wrong" and one for "public". Trying "spare" as well would make it 3.
  EXPECT_EQ(input.Log.Count("attempting to connect"), 2);
  EXPECT_THAT(input.Log.Text(),
              HasSubstr(fmt::format(R"("device":{{"ip":"127.0.0.1","port":{}}})", Agent.Port())));
}

TEST_F(SnmpInputTest, PollsARealAgentInEveryVersionAndThroughItsRestart) {
  testkit::Snmpd snmpd(testkit::Snmpd::User("u", "sha256", "aes"));
  const std::string v3 =
      kImpatient +
      ", version: 3, v3_credentials: [{username: u, authentication_protocol: sha256, "
      "authentication_passphrase: authpass1, privacy_protocol: aes, privacy_passphrase: "
      "privpass1}]";
  // One daemon serves three devices, which differ in address so that Next can tell their results
  // apart.
  Lab.SetDevices(SnmpLab::Device(snmpd.Port(), "version: 1") +
                 SnmpLab::Device(snmpd.Port(), "", "::ffff:127.0.0.1") +
                 SnmpLab::Device(snmpd.Port(), v3, "::1"));
  {
    Input input(Lab);
    for (const char* ip : {"127.0.0.1", "::ffff:127.0.0.1", "::1"})
      EXPECT_THAT(input.Next(kFirst, ip).VarBinds.at(0).String(), HasSubstr("\"lo\"")) << ip;
    // SNMPv3 keys are bound to the engine ID of the agent, so the v3 device is the one to check
    // after this restart.
    snmpd.Restart(testkit::Snmpd::Memory::NewEngine);
    input.Next(kFirst, "::1");
  }
  // Read after the scope has ended, when the input has written its last state. Both passphrases,
  // authpass1 and privpass1, end in the text looked for.
  EXPECT_THAT(Lab.Read("state/schedule-store.gob"), Not(HasSubstr("pass1")));
}

TEST_F(SnmpInputTest, DeviceThatWasSilentAtStartIsPolledOnceItAnswers) {
  // An agent that accepts no community stays silent, which looks like a device that is off.
  Agent.Lock()->Communities.clear();
  Define(kImpatient);
  Input input(Lab);
  ASSERT_TRUE(input.Log.WaitFor("failed all auth checks for device"));
  ASSERT_TRUE(input.Log.WaitFor("status to '"));
  // The first status depends on whether the ping failed too, so the log decides which of the two
  // to expect.
  input.Next(input.Log.Count("error trying to ping") > 0 ? "down" : "degraded");

  Agent.Lock()->Communities = {"public"};
  input.Next(kFirst);
}

TEST_F(SnmpInputTest, RestartResumesSchedulesAndAuthenticatesOnlyTheDevicesWithoutOne) {
  // Nothing listens on this port until the second run, so the first run saves no schedule for that
  // device.
  const uint16_t latePort = testkit::FreePort();
  Lab.SetDevices(SnmpLab::Device(Agent.Port()) +
                 SnmpLab::Device(latePort, "poll_interval: 3600", "127.0.0.2"));
  snmptype::PolledObject discovered;
  {
    Input input(Lab);
    // Copied, because the comparison is made after the first input is gone.
    discovered = *input.Next(kFirst).Instance->Object();
  }
  for (const char* file : {"state/schedule-store.gob", "state/definition-store.gob"}) {
    EXPECT_EQ(testkit::ModeOf(Lab.Path(file)), 0600U);
    EXPECT_THAT(Lab.Read(file), Not(HasSubstr("public")));
  }

  ScriptedAgent late("127.0.0.2", latePort);
  // Counted while no input is running. An unchanged count at the end shows that the first device
  // was resumed and not walked again.
  const int walks = Agent.Count(IsInterfaceWalk);
  Input input(Lab);
  EXPECT_EQ(*input.Next(kFirst).Instance->Object(), discovered);
  input.Next(kFirst, "127.0.0.2");
  EXPECT_EQ(Agent.Count(IsInterfaceWalk), walks);
  // Two devices with 3 instances each.
  EXPECT_TRUE(input.Schedules(2, 6));
}

TEST_F(SnmpInputTest, RestartDiscoversAgainWhenTheScheduleNoLongerHolds) {
  Agent.Lock()->Communities = {"public", "other"};
  Define();
  // Each run has a log of its own, so the wait proves that this very run discovered the device and
  // did not resume it.
  const auto run = [&](int instances) {
    Input input(Lab);
    EXPECT_TRUE(input.Log.WaitFor(kDiscovered));
    EXPECT_TRUE(input.Schedules(1, instances));
  };
  run(3);  // and stops at once: only the write at shutdown can have saved the schedule
  const std::string saved = Lab.Read("state/schedule-store.gob");
  EXPECT_THAT(saved, HasSubstr("ifEntry"));

  // A file cut off in the middle and one with foreign content must both lead to a fresh discovery,
  // not to a failed start.
  for (const std::string& damaged : {saved.substr(0, saved.size() / 2), std::string("[1]")}) {
    Lab.Write("state/schedule-store.gob", damaged);
    run(3);
  }

  // Without system.0 in the group, the 3 instances become 2.
  Lab.Write("object_groups/lab.yml", R"(base: {objects: ["IF-MIB::ifEntry"]})");
  run(2);

  // The agent would still answer to "public", so a request with the withdrawn community would not
  // fail but show up in the count. Clearing the requests leaves out those of earlier runs.
  Define("communities: [other]");
  Agent.Lock()->Requests.clear();
  run(2);
  EXPECT_EQ(Agent.Count([](const Packet& request) { return request.Community == "public"; }), 0);
}

TEST_F(SnmpInputTest, WithoutPersistenceNoFileIsWritten) {
  Define();
  Conf conf = ConfOf(Lab);
  conf.PersistEnable = false;
  // The temporary input lives until the end of this statement, so its shutdown is over when the
  // directory is listed.
  EXPECT_TRUE(Input(conf).Schedules(1, 3));
  EXPECT_THAT(testkit::Must(base::ListDirectory(Lab.Path("state"))), testing::IsEmpty());
}

TEST_F(SnmpInputTest, RebootIsRediscoveredAndAWalkThatTimesOutKeepsItsInstances) {
  Define(kImpatient);
  Input input(Lab);
  input.Next(kSystem);
  const int before = input.Log.Count(kDiscovered);
  {
    const auto agent = Agent.Lock();
    // The uptime falls back, which is how a reboot shows. From here polls are answered but walks
    // are lost, so the third interface cannot be found yet.
    agent->SetUpTime(5);
    agent->AddInterface(3);
    agent->Script = Lose(IsInterfaceWalk);
  }
  ASSERT_TRUE(input.Log.WaitFor("sending rediscovery signal for device"));

  // The failed discovery is repeated once, and then no more.
  ASSERT_TRUE(input.Log.WaitFor(kDiscovered, before + 2));
  // Two more status checks give a third attempt the time to appear, which the count below would
  // then reveal.
  for (int checks = 0; checks < 2; ++checks) input.Next("up");
  input.Next(kSecond);
  EXPECT_EQ(input.Log.Count("started discovery for device"), before + 2);
  // Still 3: the failed walks neither removed the known interfaces nor found the new one.
  EXPECT_TRUE(input.Schedules(1, 3));

  Agent.Lock()->Script = nullptr;
  input.Rediscover(Agent.Port());
  input.Next(kThird);
  EXPECT_TRUE(input.Schedules(1, 4));
}

TEST_F(SnmpInputTest, PollsFollowTheCredentialThatWorksAndNeverUseAWithdrawnOne) {
  Define(kImpatient + ", communities: [public, other]");
  Input input(Lab);
  input.Next(kFirst);
  Agent.Lock()->Communities = {"other"};
  // Next accepts just results made after its call, so these come from polls that followed the
  // change of community.
  for (int polls = 0; polls < 2; ++polls) input.Next(kFirst);

  // The agent does not know "newest" yet, so the requests fail while still showing which community
  // they carry.
  Define(kImpatient + ", communities: [newest]");
  testkit::Must(input.Apply(true));
  ASSERT_TRUE(WaitFor([&] {
    return Agent.Count([](const Packet& request) { return request.Community == "newest"; }) > 0;
  }));
  // Cleared once the new community is in use. The wait for another change of status then leaves
  // time for a late request with an old one.
  Agent.Lock()->Requests.clear();
  ASSERT_TRUE(input.Log.WaitFor("status to '", input.Log.Count("status to '") + 1));
  EXPECT_EQ(Agent.Count([](const Packet& request) { return request.Community != "newest"; }), 0);

  // The discovery that the update asked for is made up for.
  Agent.Lock()->AddInterface(3);
  Agent.Lock()->Communities = {"newest"};
  input.Next(kThird);
}

TEST_F(SnmpInputTest, ApplyRefusesBadDefinitionsAndRemovesADeviceInMidWalk) {
  // Started before Define, so the device arrives through Apply and not at the start.
  Input input(Lab);
  Define(kPatient);
  testkit::Must(input.Apply());
  input.Next(kFirst);

  // A second device with the same address makes the definitions invalid. The poll that follows
  // shows that the refused update left the old ones at work.
  Lab.Write("devices/more.yml", "twin: {ip: 127.0.0.1}");
  EXPECT_THAT(ErrorOf(input.Apply()),
              testing::StartsWith("failed reading definition files: failed to validate SNMP"));
  input.Next(kFirst);

  Agent.Lock()->Script = Lose(IsInterfaceWalk);
  // Counted after walks have begun to be lost, so the next one stays open for the long timeout and
  // is in progress when the device is removed.
  const int walks = Agent.Count(IsInterfaceWalk);
  input.Rediscover(Agent.Port());
  ASSERT_TRUE(WaitFor([&] { return Agent.Count(IsInterfaceWalk) > walks; }));
  // The invalid file has to go as well, or this update would be refused like the last.
  Lab.Write("devices/more.yml", "");
  Lab.SetDevices("");
  testkit::Must(input.Apply());
  input.Rediscover(Agent.Port());
  EXPECT_TRUE(input.Log.WaitFor("unable to find device details"));
  EXPECT_TRUE(input.Schedules(0, 0));

  input.Runner->Stop();
  // The one discovery is that of the start: the walk cut short must not be reported as completed.
  EXPECT_EQ(input.Log.Count(kDiscovered), 1);
  EXPECT_THAT(Lab.Read("state/schedule-store.gob"), Not(HasSubstr("127.0.0.1")));
}

TEST_F(SnmpInputTest, StalledDeviceKeepsToItsLimitAndHoldsUpNoOther) {
  ScriptedAgent healthy("127.0.0.2");
  // With 20 interfaces there are far more polls waiting than the limit of 3 lets out at once.
  for (int index = 3; index <= 20; ++index) Agent.Lock()->AddInterface(index);
  Agent.Lock()->Script = Lose(IsInterfacePoll);
  const auto define = [&](int limit) {
    Lab.SetDevices(SnmpLab::Device(Agent.Port(),
                                   fmt::format("{}, max_concurrent_polls: {}", kPatient, limit)) +
                   SnmpLab::Device(healthy.Port(), "", "127.0.0.2"));
  };
  define(3);
  Conf conf = ConfOf(Lab);
  // Kept small so that the stalled device's backlog outgrows it while the other device must still
  // be served.
  conf.DeviceOpStreamsSize = 2;
  Input input(conf);
  ASSERT_TRUE(WaitFor([&] { return Agent.Count(IsInterfacePoll) >= 3; }));
  input.Next(kFirst, "127.0.0.2");
  input.Next("up");
  // Still 3 after a further status check, though 17 more interfaces are due.
  EXPECT_EQ(Agent.Count(IsInterfacePoll), 3);

  // The old batch never ends, yet the schedule that replaces it is polled by the added workers.
  Agent.Lock()->Script = nullptr;
  define(5);
  testkit::Must(input.Apply(true));
  // The first two discoveries belong to the start, one for each device, so a third follows the
  // update.
  ASSERT_TRUE(input.Log.WaitFor(kDiscovered, 3));
  input.Next("IF-MIB::ifEntry.20");
}

TEST_F(SnmpInputTest, BatchIsSkippedWhileTheOneBeforeIsUnfinished) {
  Agent.Lock()->Script = Lose(IsInterfacePoll);
  Define(kPatient);
  Input input(Lab);
  // Of the batch's 3 instances system.0 was answered and the two interfaces were not, hence 2
  // remaining. Batch 1 stays current while 2 and 3 are skipped.
  ASSERT_TRUE(input.Log.WaitFor(R"("remaining":2,"currentBatchId":1,"skippedBatchId":3)"));
  EXPECT_EQ(input.Log.Count(R"("currentBatchId":1,"skippedBatchId":2)"), 1);
  // The skipped batches sent nothing: these are the two polls of batch 1.
  EXPECT_EQ(Agent.Count(IsInterfacePoll), 2);
}

TEST_F(SnmpInputTest, FullResultQueuePausesPollsAndLosesNoAnswer) {
  Define();
  Input input(ConfOf(Lab), 1);
  ASSERT_TRUE(input.Log.WaitFor("skipping scheduled batch"));
  // The queue holds one result and nobody reads it, so this number must stand still until the
  // reader starts.
  const int polls = Agent.Count(IsInterfacePoll);
  input.Rediscover(Agent.Port());  // the loop itself is not held up
  ASSERT_TRUE(input.Log.WaitFor("started discovery for device", 2));
  EXPECT_EQ(Agent.Count(IsInterfacePoll), polls);

  int received = 0;
  std::jthread reader([&] {
    while (const auto result = input.Results.Pop()) received += result->Instance != nullptr;
  });
  EXPECT_TRUE(WaitFor([&] { return Agent.Count(IsInterfacePoll) > polls + 2; }));
  // Stopping comes first, while the reader still makes room for the answers under way. Closing
  // then ends the reader's loop, and after the join its count can be compared with the number of
  // polls.
  input.Runner->Stop();
  input.Results.Close();
  reader.join();
  EXPECT_EQ(received, input.Metrics.PollTotal.With("get").Value());
  EXPECT_EQ(input.Log.Count("failed get operation"), 0);
}

TEST_F(SnmpInputTest, WhatADeviceRefusesIsDroppedAndStaysDroppedAfterARestart) {
  {
    const auto agent = Agent.Lock();
    agent->AddInterface(3);
    // Interface 1 loses one attribute, its incoming octets. The script below refuses interface 3
    // as a whole, told by a first binding that ends in column 2 and index 3.
    agent->Bindings.erase(snmp::OID::Literal(".1.3.6.1.2.1.2.2.1.10.1"));
    agent->Script = [](const Packet& request, Packet answer) {
      if (request.VarBinds[0].OID.String().ends_with(".2.3"))
        answer.Error = snmp::ErrorStatus::TooBig;
      return Datagrams{ScriptedAgent::Encode(answer)};
    };
  }
  Define();
  Conf conf = ConfOf(Lab);
  conf.PollerErrorHandling = "full";
  {
    Input input(conf);
    ASSERT_TRUE(input.Log.WaitFor("packet error will cause a DropObjectInstance action"));
    ASSERT_TRUE(input.Log.WaitFor("var bind error will cause a DropAttributeInstance action"));
    // Of 4 instances interface 3 is dropped, while interface 1 stays with one attribute fewer.
    EXPECT_TRUE(input.Schedules(1, 3));
    EXPECT_EQ(input.Metrics.PollErrTotal.With("TooBig").Value(), 1);
  }
  // The agent still refuses as before, but this run resumes the narrowed schedule. Interface 2 was
  // not refused anything and keeps its 4 attributes.
  Input input(conf);
  EXPECT_THAT(FieldNames(input.Next(kFirst)), Not(testing::Contains("netif.bytes.in")));
  EXPECT_EQ(input.Next(kSecond).VarBinds.size(), 4U);
  EXPECT_TRUE(input.Schedules(1, 3));
}

TEST_F(SnmpInputTest, LossyHostileAgentCausesNoWrongResult) {
  Agent.Lock()->Script = [tried = std::set<int32_t>()](const Packet& request,
                                                       Packet answer) mutable {
    // The first sending of a request ID is lost and a repeated one is answered, so nothing
    // succeeds without a retry.
    if (tried.insert(request.RequestID).second) return Datagrams();
    if (IsInterfaceWalk(request)) {  // loops
      const snmp::OID column = snmp::OID::Literal(".1.3.6.1.2.1.2.2.1.2");
      answer.VarBinds.clear();
      // Index 1 after 2 breaks the rising order of a walk, which would otherwise go round for
      // ever.
      for (const int index : {1, 2, 1}) answer.VarBinds.push_back({{}, column.WithArc(index)});
    }
    Packet forged = answer;
    // The forgery differs in its request ID and carries 666 as its values. It is sent ahead of the
    // honest answer, so a reader that ignored the ID would take it first. A truncated answer, a
    // block of one repeated byte and a duplicate complete the set.
    forged.RequestID ^= 1;
    for (snmp::VarBind& binding : forged.VarBinds) binding.Value = 666U;
    const base::Bytes honest = ScriptedAgent::Encode(answer);
    return Datagrams{ScriptedAgent::Encode(forged), base::Bytes(honest.begin(), honest.end() - 3),
                     base::Bytes(3000, 0x30), honest, honest};
  };
  Define("timeout: 200, retries: 50");
  Input input(Lab);
  for (int polls = 0; polls < 2; ++polls)
    EXPECT_EQ(input.Next(kSecond).VarBinds.at(2).Value, jzdata::Value(10U));
  EXPECT_TRUE(input.Schedules(1, 3));
  // The walk is reported as failed at the repeated index, yet the two interfaces found before it
  // are kept.
  EXPECT_EQ(input.Log.Count("failed walk operation for device"), 1);
}

TEST_F(SnmpInputTest, InstanceAboveMaxOidsIsNeverAskedFor) {
  // An interface has 4 attributes, one more than a request may carry here, while system.0 still
  // fits.
  Define("max_oids: 3");
  Input input(Lab);
  ASSERT_TRUE(input.Log.WaitFor("failed get operation for device"));
  input.Next(kSystem);
  EXPECT_EQ(Agent.Count(IsInterfacePoll), 0);
}

TEST_F(SnmpInputTest, WorkerWarningCountsOnlyDevicesThatAreDefined) {
  constexpr std::string_view kWarning = "exceeded the maximum number of poll workers";
  Conf conf = ConfOf(Lab);
  conf.PollerWorkerPoolSize = 6;
  Define();
  Input input(conf);
  Lab.SetDevices("");
  testkit::Must(input.Apply());
  // The removal must have been handled before the new devices come, since the test is about
  // whether the old workers still count.
  ASSERT_TRUE(input.Log.WaitFor("initiating shutting down device polling"));

  Lab.SetDevices(SnmpLab::Device(Agent.Port(), "", "127.0.0.2") +
                 SnmpLab::Device(Agent.Port(), "max_concurrent_polls: 3", "127.0.0.3"));
  testkit::Must(input.Apply());
  // One device asks for 3 workers, which leaves 4 for the other: 7 in sum, one above the pool of
  // 6. Were the removed device still counted, the first new one would already exceed 6 and a
  // second warning would appear.
  ASSERT_TRUE(input.Log.WaitFor(R"("currentNumPollWorkers":7)"));
  EXPECT_EQ(input.Log.Count(kWarning), 1);
}

}  // namespace
}  // namespace marrowgate::snmpinput
