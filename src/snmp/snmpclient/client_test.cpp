/*
 * Runs the client against UDP responders on the loopback address, and against `testkit::Snmpd` for
 * version 3. The fixture's loop turns only when a test polls or runs it or waits in `Finish`,
 * which lets a test hold it still while an agent answers. `Start` launches a request and `Finish`
 * collects its result, so many can be under way at once. The walk and inspection tests use the
 * blocking client, which brings its own loop.
 */
#include "snmp/snmpclient/client.h"

#include <deque>
#include <map>
#include <set>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <gmock/gmock.h>

#include "snmp/message.h"
#include "snmp/pdu.h"
#include "snmp/snmpclient/inspect.h"
#include "testkit/results.h"
#include "testkit/snmpd.h"
#include "testkit/udp_responder.h"
#include "testkit/wait.h"

namespace marrowgate::snmpclient {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using snmp::Asn1BER;
using snmp::ClientOpts;
using snmp::OID;
using snmp::Packet;
using snmp::Version;
using testing::ElementsAre;
using testkit::ErrorOf;
using testkit::Must;
using testkit::UdpResponder;
using Datagrams = std::vector<base::Bytes>;

Packet RequestIn(base::ByteView datagram) {
  return Must(snmp::DecodeMessage(datagram).and_then(snmp::NewPacketFrom));
}

base::Bytes Encode(const Packet& packet) {
  return snmp::EncodeMessage(packet.Version, packet.Community, snmp::EncodePdu(packet));
}

// Copies the version, the id and the first OID of the request, which is what lets the client match
// the answer.
Packet AnswerTo(base::ByteView datagram, int value = 1) {
  const Packet request = RequestIn(datagram);
  return {.Version = request.Version,
          .VarBinds = {{value, request.VarBinds.at(0).OID, Asn1BER::Integer}},
          .RequestID = request.RequestID};
}

Datagrams Echo(base::ByteView request) { return {Encode(AnswerTo(request))}; }

ClientOpts Opts(uint16_t port, base::Duration timeout = testkit::kPatience, int retries = 0) {
  return {.Target = "127.0.0.1",
          .Port = port,
          .Version = Version::V2c,
          .Timeout = timeout,
          .Retries = retries};
}

class ClientTest : public testing::Test {
 protected:
  using Pending = std::optional<Result<Packet>>;

  std::unique_ptr<Client> Connected(const ClientOpts& opts) {
    auto client = std::make_unique<Client>(transport_, opts);
    Must(client->Connect());
    return client;
  }

  // The returned reference stays valid while more requests start, since a deque does not move its
  // elements when it grows at the end. Nothing is sent until the loop turns.
  Pending& Start(Client& client, const snmp::BindingList& oids, asio::cancellation_slot slot = {}) {
    Pending& pending = results_.emplace_back();
    asio::co_spawn(
        loop_, client.Get(oids),
        asio::bind_cancellation_slot(
            slot, [&](std::exception_ptr, Result<Packet> result) { pending = std::move(result); }));
    return pending;
  }

  // Turning the loop moves the other pending requests forward too, so their results may already be
  // there when they are asked for.
  Result<Packet> Finish(Pending& pending) {
    while (!pending) loop_.run_one();
    return *pending;
  }

  Result<Packet> Get(Client& client) { return Finish(Start(client, sysName_)); }

  // Requests refer to this list and write into `results_`, so both are declared before the loop
  // and outlive the coroutines that it destroys.
  const snmp::BindingList sysName_ = {OID::Literal(".1.3.6.1.2.1.1.5.0")};
  std::deque<Pending> results_;
  asio::io_context loop_;
  Transport transport_{loop_};
};

// Each request is met with a volley: the previous round's answer, then malformed and mismatched
// ones, then the genuine one with a false one behind it. False answers carry -1 and the genuine
// one the round's number, so taking a wrong one shows in the value.
TEST_F(ClientTest, WaitsOutHostileAnswersForTheTrueOne) {
  base::Bytes previous;
  const UdpResponder agent([&, round = 0](base::ByteView request) mutable {
    const auto forged = [&](auto change) {
      Packet packet = AnswerTo(request, -1);
      change(packet);
      return Encode(packet);
    };
    const base::Bytes wrong = Encode(AnswerTo(request, -1));
    base::Bytes badBinding = wrong;
    // The message ends in the integer -1, encoded as 02 01 FF. The second byte from the end is its
    // length, and 9 makes it run past the end of the message.
    badBinding.end()[-2] = 9;
    base::Bytes nested;
    // Three thousand sequences, one inside the other, would strain a decoder that follows nesting
    // without a limit.
    for (int depth = 0; depth < 3000; ++depth) {
      snmp::BerWriter out;
      out.Element(snmp::kSequenceTag, nested);
      nested = out.Take();
    }
    const base::Bytes genuine = Encode(AnswerTo(request, ++round));
    // Sends the answer of the round before, which has an outdated id, and keeps this round's for
    // the next; in the first round it is an empty datagram.
    return Datagrams{std::exchange(previous, genuine),
                     {request.begin(), request.end()},
                     {wrong.begin(), wrong.end() - 1},
                     badBinding,
                     nested,
                     base::Bytes(snmp::kMaxMessageSize, 0x30),
                     forged([](Packet& p) { p.RequestID ^= 1; }),
                     forged([](Packet& p) { p.Version = Version::V1; }),
                     genuine,
                     wrong};
  });
  const auto client = Connected(Opts(agent.Port()));
  for (const int round : {1, 2, 3})
    EXPECT_EQ(Must(Get(*client)).VarBinds.at(0).Value.AsInt(), round);
}

TEST_F(ClientTest, TakesAnAnswerOfTheGreatestSize) {
  const UdpResponder agent([](base::ByteView request) {
    Packet answer = AnswerTo(request);
    // A UDP datagram over IPv4 holds at most 65507 bytes, so 65400 leaves 107 for everything
    // around the value.
    answer.VarBinds[0] = {jzdata::Value::FromBytes(base::Bytes(65400)), answer.VarBinds[0].OID,
                          Asn1BER::OctetString};
    return Datagrams{Encode(answer)};
  });
  EXPECT_EQ(Must(Get(*Connected(Opts(agent.Port())))).VarBinds.at(0).Value.AsBytes()->size(),
            65400);
}

TEST_F(ClientTest, RetriesAndTakesALateAnswerToAnEarlierTry) {
  const UdpResponder agent([first = Datagrams()](base::ByteView request) mutable {
    // The first request gets silence while its answer is stored. Each later one gets that stored
    // answer, so what arrives after the second try was made for the first.
    return first.empty() ? std::exchange(first, Echo(request)) : first;
  });
  // Tries of 10 ms give a quick retry, and 6000 of them allow about a minute on a slow machine.
  EXPECT_TRUE(Get(*Connected(Opts(agent.Port(), 10ms, 6000))));
  EXPECT_GE(agent.Requests(), 2);
}

// With doubling, the three tries last 20, 40 and 80 ms, so the failure cannot come before 140 ms.
TEST_F(ClientTest, TimesOutAfterTheLastDoubledTry) {
  const UdpResponder dead;
  ClientOpts opts = Opts(dead.Port(), 20ms, 2);
  opts.ExponentialTimeout = true;
  const base::Instant start = base::Clock::now();
  const Result<Packet> result = Get(*Connected(opts));
  EXPECT_GE(base::Clock::now() - start, 140ms);
  ASSERT_EQ(ErrorOf(result), "request timeout (after 2 retries)");
  EXPECT_TRUE(result.error().Is(std::errc::timed_out));
  EXPECT_TRUE(testkit::WaitFor([&] { return dead.Requests() == 3; }));
  // A negative retry count still allows the first try, and the message then counts no retries.
  EXPECT_EQ(ErrorOf(Get(*Connected(Opts(dead.Port(), 1ms, -1)))),
            "request timeout (after 0 retries)");
}

TEST_F(ClientTest, AnAnswerThatCameWhileTheLoopWasBusyIsNotLate) {
  std::atomic<bool> answered = false;
  const UdpResponder agent([&](base::ByteView request) {
    if (RequestIn(request).Community != "marker") return Echo(request);
    answered = true;
    return Datagrams();
  });
  ClientOpts marker = Opts(agent.Port());
  marker.Community = "marker";
  const auto client = Connected(Opts(agent.Port(), 200ms));
  const auto markerClient = Connected(marker);
  Pending& pending = Start(*client, sysName_);
  // The marker leaves after the request under test. Once the agent has seen it, the answer to the
  // earlier request has already been sent.
  Start(*markerClient, sysName_);
  loop_.poll();
  // Taken after the poll that sent the request, so this moment is no earlier than the request's
  // deadline. The loop stands still until then, and the answer waits unread in the socket.
  const base::Instant overdue = base::Clock::now() + 200ms;
  ASSERT_TRUE(testkit::WaitFor([&] { return answered && base::Clock::now() > overdue; }));
  EXPECT_EQ(ErrorOf(Finish(pending)), "no error");
}

TEST_F(ClientTest, DeadDevicesCannotUseUpTheSlots) {
  const UdpResponder dead;
  const UdpResponder live(Echo);
  const auto silent = Connected(Opts(dead.Port(), 1h));
  // With a timeout of an hour none of these ends during the test, so the live device is reached
  // only if slots are freed before their requests are over.
  for (int i = 0; i < 3000; ++i) Start(*silent, sysName_);
  EXPECT_TRUE(Get(*Connected(Opts(live.Port()))));
}

TEST_F(ClientTest, EachRequestOfABurstGetsItsOwnAnswer) {
  const UdpResponder agent(Echo);
  const auto client = Connected(Opts(agent.Port(), 1s, 60));
  std::deque<snmp::BindingList> lists;
  // The deque keeps each list in place, as a request refers to its list until it is over.
  for (int i = 0; i < 5000; ++i)
    Start(*client, lists.emplace_back(snmp::OIDs{OID::Literal(".1.3").WithArc(i)}));
  std::set<int32_t> steps;
  for (int32_t i = 0, lastID = 0; i < 5000; ++i) {
    const Packet answer = Must(Finish(results_[i]));
    ASSERT_EQ(answer.VarBinds.at(0).OID, lists[i].ToOIDs().at(0));
    // Ids handed out by counting would give very few distinct differences, while random ones give
    // nearly 5000. Ids are positive, so the subtraction cannot overflow.
    steps.insert(answer.RequestID - std::exchange(lastID, answer.RequestID));
  }
  EXPECT_GT(steps.size(), 4900) << "the ids are predictable";
}

TEST_F(ClientTest, RequestsEndWhenCancelledInAnyWay) {
  const UdpResponder dead;
  std::unique_ptr<Client> client;
  asio::cancellation_signal signal;
  // Closing the transport comes last because it cannot be undone, and the other cases still need
  // it.
  for (const auto& cancel : std::vector<std::function<void()>>{
           [&] { client->Close(); }, [&] { client.reset(); },
           [&] { signal.emit(asio::cancellation_type::terminal); }, [&] { transport_.Close(); }}) {
    client = Connected(Opts(dead.Port(), 1h));
    Pending& pending = Start(*client, sysName_, signal.slot());
    loop_.poll();
    cancel();
    // The request has ended, but its coroutine must not resume within the cancelling call.
    EXPECT_FALSE(pending);
    EXPECT_TRUE(Finish(pending).error().Is(std::errc::operation_canceled));
  }
  loop_.run();  // returns, since a closed transport leaves no work
}

TEST_F(ClientTest, ARequestThatCannotBeSentFailsAloneAndAtOnce) {
  const UdpResponder agent(Echo);
  const auto client = Connected(Opts(agent.Port()));
  // The system refuses a send to a broadcast address unless the socket has asked for that right.
  const auto broadcast = Connected(Opts(agent.Port()).WithTarget("127.255.255.255"));
  // One more than the default limit of 60. It fails before anything is sent, which is why the
  // agent counts only two requests in the end.
  const snmp::BindingList tooMany(snmp::OIDs(61, OID::Literal(".1.3")));
  Pending& before = Start(*client, sysName_);
  Pending& refused = Start(*broadcast, sysName_);
  EXPECT_EQ(ErrorOf(Finish(Start(*client, tooMany))),
            "oid count (61) is greater than the maximum of 60");
  EXPECT_TRUE(Get(*client));
  EXPECT_TRUE(Finish(before));
  EXPECT_EQ(ErrorOf(Finish(refused)), "send to 127.255.255.255: permission denied");
  EXPECT_EQ(agent.Requests(), 2);
}

TEST_F(ClientTest, DevicesMayShareAUserNameWithDifferentKeys) {
  const std::string phrases[] = {"first-phrase", "second-phrase"};
  std::deque<testkit::Snmpd> agents;
  std::vector<std::unique_ptr<Client>> clients;
  for (const std::string& phrase : phrases) {
    ClientOpts opts =
        Opts(agents.emplace_back(testkit::Snmpd::User("u", "sha", "des", phrase, phrase)).Port());
    opts.Version = Version::V3;
    opts.V3Credential = {"", 0, 0, "u", "", "", "sha", "des", phrase, phrase};
    clients.push_back(Connected(opts));
  }
  // The requests alternate between the devices on one transport, so keys that were shared by user
  // name alone would fail for one of them.
  for (int i = 0; i < 8; ++i) Start(*clients[i % 2], sysName_);
  for (Pending& pending : results_)
    EXPECT_EQ(Must(Finish(pending)).VarBinds.at(0).Type, Asn1BER::OctetString);
}

TEST(Walk, EndsWhereTheAgentDoes) {
  using enum snmp::ErrorStatus;
  const auto at = [](const char* oid, Asn1BER type = Asn1BER::Null) {
    return snmp::VarBind{{}, OID::Literal(oid), type};
  };
  struct Case {
    snmp::Version Version;
    Packet Second;  // the first answer is .1.3.1.1
    int Visits;
    std::string Error = "no error";
  };
  // Each walk starts at .1.3.1 and visits .1.3.1.1 from the first answer, so every count includes
  // that visit. In the first case .1.3.10.1 begins with the same characters but is not below the
  // root, and .1.3.1.3 after it stays unvisited. The case with .10 and .9 shows that arcs are
  // compared as numbers.
  for (const Case& c : std::vector<Case>{
           {Version::V2c, {.VarBinds = {at(".1.3.1.2"), at(".1.3.10.1"), at(".1.3.1.3")}}, 2},
           {Version::V2c, {.VarBinds = {at(".1.3.1.1", Asn1BER::EndOfMibView)}}, 1},
           {Version::V2c, {}, 1},
           {Version::V1, {.Error = NoSuchName}, 1},
           {Version::V2c, {.Error = NoSuchName}, 1, "packet error: NoSuchName"},
           {Version::V1, {.Error = GenErr}, 1, "packet error: GenErr"},
           {Version::V2c,
            {.VarBinds = {at(".1.3.1.1")}},
            1,
            "OID not increasing: .1.3.1.1 follows .1.3.1.1"},
           {Version::V2c,
            {.VarBinds = {at(".1.3.1.10"), at(".1.3.1.9")}},
            2,
            "OID not increasing: .1.3.1.9 follows .1.3.1.10"},
           {Version::V2c,
            {.VarBinds = {at(".1.3.1.2"), at(".1.3.1.3"), at(".1.3.1.4")}},
            3,
            "enough"}}) {
    const UdpResponder agent([&](base::ByteView datagram) {
      const Packet request = RequestIn(datagram);
      const bool bulk = c.Version != Version::V1;
      EXPECT_EQ(request.Type, bulk ? snmp::PduType::GetBulk : snmp::PduType::GetNext);
      EXPECT_EQ(request.WireErrorIndex, bulk ? 50 : 0);  // where max-repetitions travels
      Packet answer =
          request.VarBinds.at(0) == at(".1.3.1") ? Packet{.VarBinds = {at(".1.3.1.1")}} : c.Second;
      answer.Version = request.Version;
      answer.RequestID = request.RequestID;
      return Datagrams{Encode(answer)};
    });
    ClientOpts opts = Opts(agent.Port());
    opts.Version = c.Version;
    BlockingClient client(opts);
    Must(client.Connect());
    int visits = 0;
    const auto visit = [&](const snmp::VarBind&) {
      // The third visit fails, so in the last case .1.3.1.4 is never visited.
      return ++visits < 3 ? Result<>() : Fail("enough");
    };
    EXPECT_EQ(ErrorOf(client.Walk(OID::Literal(".1.3.1"), visit)), c.Error);
    EXPECT_EQ(visits, c.Visits) << c.Error;
    // The second answer settles every case; a third request would mean that the walk missed its
    // end.
    EXPECT_EQ(agent.Requests(), 2);
  }
}

/// Asks `question` of a device that has these integers below mib-2.
auto Inspect(auto question, const std::map<std::string, int>& integers) {
  std::map<OID, int> mib;
  for (const auto& [oid, value] : integers) mib[OID::Literal(".1.3.6.1.2.1." + oid)] = value;
  const UdpResponder agent([&](base::ByteView request) {
    Packet answer = AnswerTo(request);
    const OID asked = answer.VarBinds[0].OID;
    // Get wants the exact OID, while the walking requests want the first one after it, which the
    // map's order supplies.
    const auto found =
        RequestIn(request).Type == snmp::PduType::Get ? mib.find(asked) : mib.upper_bound(asked);
    answer.VarBinds.clear();
    // With nothing found the answer stays empty, and that ends a walk.
    if (found != mib.end())
      answer.VarBinds.push_back({found->second, found->first, Asn1BER::Integer});
    return Datagrams{Encode(answer)};
  });
  BlockingClient client(Opts(agent.Port()));
  Must(client.Connect());
  return question(client);
}

TEST(Inspect, ReadsRoleLoopbacksAndAddresses) {
  EXPECT_TRUE(Must(Inspect(IsRouter, {{"4.1.0", 1}})));
  EXPECT_FALSE(Must(Inspect(IsRouter, {{"4.1.0", 2}})));
  EXPECT_EQ(ErrorOf(Inspect(Auth, {})), "authentication failed");
  // Type 24 marks a loopback, so only interface 7 counts. The entry with the extra arc is no valid
  // row and is expected to be passed over.
  EXPECT_THAT(Must(Inspect(GetLoopbackInterfaces,
                           {{"2.2.1.3.1", 6}, {"2.2.1.3.7", 24}, {"2.2.1.3.8.1", 24}})),
              ElementsAre(7));

  const auto ip = [](const char* text) { return *base::IPAddress::Parse(text); };
  const std::pair<std::string, int> zoned = {"4.34.1.3.3.8.169.254.0.1.0.0.0.2", 2};
  const std::pair<std::string, int> old = {"4.20.1.2.10.0.0.9", 3};
  // The newer table gives usable addresses, so the older table's interface 3 must not appear.
  EXPECT_EQ(
      Must(Inspect(GetInterfaceIPAddresses, {{"4.34.1.3.1.4.10.0.0.1", 1},
                                             {"4.34.1.3.2.16.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1", 1},
                                             zoned,
                                             old})),
      (AddressesByInterface{{1, {ip("10.0.0.1"), ip("::1")}}}));
  // The zoned address alone yields nothing usable, so the older table is expected to serve
  // instead.
  EXPECT_EQ(Must(Inspect(GetInterfaceIPAddresses, {zoned, old})),
            (AddressesByInterface{{3, {ip("10.0.0.9")}}}));
  // The length says 3, and three bytes make neither an IPv4 nor an IPv6 address.
  EXPECT_EQ(ErrorOf(Inspect(GetInterfaceIPAddresses, {{"4.34.1.3.1.3.10.0.0", 1}})),
            "failed to walk IpAddressIfIndex: malformed IP: neither valid IPv4 nor IPv6 format");
}

}  // namespace
}  // namespace marrowgate::snmpclient
