/*
 * Turns Get, GetNext and Walk calls into exchanges that a shared dispatcher sends and matches with
 * answers. `Connect` checks the options and must succeed before a request can be prepared. A
 * request goes out either under a community or, for version 3, sealed by the remembered engine,
 * and its coroutine sleeps in `Run` until the exchange has an outcome. A walk is a chain of such
 * requests, each asking from the last OID visited. `Close` ends whatever is still listed in the
 * session.
 */
#include "snmp/snmpclient/client.h"

#include <bitset>

#include "base/text.h"
#include "snmp/pdu.h"
#include "snmp/remote_engine.h"
#include "snmp/snmpclient/dispatcher.h"
#include "snmp/usm_fault.h"

namespace marrowgate::snmpclient {
namespace {

using snmp::Packet;
using snmp::PduType;
using snmp::RemoteEngine;
using snmp::Version;

constexpr size_t kDefaultMaxOIDs = 60;
constexpr uint32_t kDefaultMaxRepetitions = 50;

Result<asio::ip::udp::endpoint> EndpointOf(const snmp::ClientOpts& opts) {
  boost::system::error_code error;
  asio::ip::address address = asio::ip::make_address(opts.Target, error);
  if (error) return Fail("the target {} is no IP address", base::Quote(opts.Target));
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return asio::ip::udp::endpoint(address, opts.Port);
}

Failure Refusal(const Packet& report) {
  if (const auto fault = snmp::FaultOf(report))
    return Fail("the agent reports: {}", String(*fault));
  return Fail("the agent reports: {}",
              report.VarBinds.empty() ? "no reason" : report.VarBinds[0].OID.String());
}

/// Hands on the bindings of one answer to a walk, moves `last` to the last of them, and returns
/// whether there is more to ask for.
Result<bool> Advance(const Packet& answer, const snmp::OID& root, snmp::OID& last,
                     const snmp::WalkFunc& visit) {
  // Version 1 has no exception bindings and marks the end of its tree with this error, so the test
  // must come before the one that fails on errors.
  if (answer.Version == Version::V1 && answer.Error == snmp::ErrorStatus::NoSuchName) return false;
  if (answer.Error != snmp::ErrorStatus::NoError)
    return Fail("packet error: {}", String(answer.Error));
  for (const snmp::VarBind& binding : answer.VarBinds) {
    // The first binding outside the subtree ends the walk, even if later ones in the same answer
    // lie inside it again.
    if (IsException(binding.Type) || !binding.OID.StartsWith(root)) return false;
    // Real agents repeat a binding within an answer, which cannot make the walk loop.
    if (&binding == &answer.VarBinds.front() ? binding.OID <= last : binding.OID < last) {
      return Fail("OID not increasing: {} follows {}", binding.OID.String(), last.String());
    }
    RETURN_IF_ERROR(visit(binding));
    last = binding.OID;
  }
  // After an empty answer `last` has not moved, and asking again would repeat the same question
  // forever.
  return !answer.VarBinds.empty();
}

}  // namespace

/// A client's state. Every coroutine holds a share of it, as `self`, and so may outlive the client.
class Client::Session {
 public:
  using Self = std::shared_ptr<Session>;

  Session(std::shared_ptr<Dispatcher> dispatcher, snmp::ClientOpts opts)
      : dispatcher_(std::move(dispatcher)), opts_(std::move(opts)) {}

  const snmp::ClientOpts& Opts() const { return opts_; }
  base::Instant LastSentAt() const { return lastSentAt_; }

  Result<> Connect() {
    if (opts_.MaxOIDs < 0) return Fail("the maximum number of OIDs cannot be negative");
    overTcp_ = opts_.Transport == "tcp";
    if (!overTcp_ && !opts_.Transport.empty() && opts_.Transport != "udp") {
      return Fail("unknown transport {}", base::Quote(opts_.Transport));
    }
    ASSIGN_OR_RETURN(agent_, EndpointOf(opts_));
    // The engine is made once, so connecting again keeps what was learned of the agent.
    if (opts_.Version == Version::V3 && !engine_) {
      ASSIGN_OR_RETURN(snmp::UsmUser user, snmp::UsmUser::From(opts_.V3Credential));
      engine_ = std::make_unique<RemoteEngine>(std::move(user), dispatcher_->Keys());
    }
    if (!overTcp_) RETURN_IF_ERROR(dispatcher_->Open(agent_.protocol()));
    state_ = State::Connected;
    return {};
  }

  void Close() {
    state_ = State::Closed;
    // Each exchange leaves the list before it is aborted, so the loop ends even where `Abort`
    // finds nothing to do. The exchanges live in coroutine frames, which stay alive because
    // `Abort` only posts their resumption.
    while (!exchanges_.empty()) {
      Exchange& exchange = exchanges_.front();
      exchanges_.pop_front();
      dispatcher_->Abort(exchange, Cancelled());
    }
  }

  static Awaitable<Packet> Request(Self self, PduType type, const snmp::BindingList& oids) {
    const auto request = self->opts_.Version == Version::V3 ? RequestAsUser : RequestInCommunity;
    return request(std::move(self), type, oids);
  }

  static Awaitable<> Walk(Self self, snmp::OID root, snmp::WalkFunc visit) {
    const bool bulk = self->opts_.Version != Version::V1;
    self->LogWalk(bulk ? "bulk walk" : "walk", root);
    // The root itself is the first OID asked from; after that `Advance` moves `last`, which must
    // grow from one answer to the next.
    for (snmp::OID last = root;;) {
      const snmp::BindingList from(std::span(&last, 1));
      const Result<Packet> answer =
          co_await Request(self, bulk ? PduType::GetBulk : PduType::GetNext, from);
      if (!answer) co_return Fail(answer.error());
      const Result<bool> more = Advance(*answer, root, last, visit);
      if (!more) co_return Fail(more.error());
      if (!*more) co_return Result<>();
    }
  }

 private:
  enum class State : uint8_t { New, Connected, Closed };

  static Awaitable<Packet> RequestInCommunity(Self self, PduType type,
                                              const snmp::BindingList& oids) {
    // The exchange, the datagram and the answer live in this coroutine's frame, so the dispatcher
    // and the lambda may refer to them until `Run` resumes it.
    Exchange exchange;
    if (Result<> ready = self->Prepare(exchange, oids); !ready) co_return Fail(ready.error());
    const base::Bytes datagram = snmp::EncodeMessage(self->opts_.Version, self->opts_.Community,
                                                     self->EncodePdu(type, exchange.ID, oids));
    Packet answer;
    exchange.Datagram = datagram;
    // A failure returned from this function does not end the request: the dispatcher notes it and
    // goes on waiting for a better answer until the deadline.
    exchange.Accept = [&answer](const snmp::Message& message) -> Result<> {
      ASSIGN_OR_RETURN(answer, snmp::NewPacketFrom(message));
      if (answer.Type != PduType::Response) return Fail("it is no response");
      return {};
    };
    co_await self->dispatcher_->Run(exchange);
    self->lastSentAt_ = exchange.FirstSentAt;
    if (!exchange.Outcome) co_return Fail(exchange.Outcome.error());
    co_return std::move(answer);
  }

  /// Sends again after each kind of report that teaches something of the engine, but only once.
  static Awaitable<Packet> RequestAsUser(Self self, PduType type, const snmp::BindingList& oids) {
    using Outcome = RemoteEngine::Outcome;
    // One bit for each outcome that comes before `Refused`. The first report of a kind sets its
    // bit and leads to another try; a second of the same kind gives up, so the loop is bounded.
    for (std::bitset<static_cast<size_t>(Outcome::Refused)> learned;;) {
      Result<RemoteEngine::Reply> reply = co_await self->ExchangeAsUser(type, oids);
      if (!reply) co_return Fail(reply.error());
      if (reply->Outcome == Outcome::Answered) co_return std::move(reply->Packet);
      const auto lesson = static_cast<size_t>(reply->Outcome);
      // `Refused` must be tested first, since its number lies just past the end of the bit set.
      if (reply->Outcome == Outcome::Refused || learned[lesson]) co_return Refusal(reply->Packet);
      learned.set(lesson);
    }
  }

  // This coroutine holds no share of the session itself and relies on the `self` of
  // `RequestAsUser`, which awaits it. Each call takes a new id and seals the request afresh, so it
  // uses what the last report taught.
  Awaitable<RemoteEngine::Reply> ExchangeAsUser(PduType type, const snmp::BindingList& oids) {
    Exchange exchange;
    if (Result<> ready = Prepare(exchange, oids); !ready) co_return Fail(ready.error());
    const Result<RemoteEngine::Request> request =
        engine_->Seal(exchange.ID, EncodePdu(type, exchange.ID, oids), base::Clock::now());
    if (!request) co_return Fail(request.error());
    RemoteEngine::Reply reply;
    exchange.Datagram = request->Datagram;
    exchange.Accept = [&](const snmp::Message& message) -> Result<> {
      ASSIGN_OR_RETURN(reply, engine_->Open(*request, message, base::Clock::now()));
      return {};
    };
    co_await dispatcher_->Run(exchange);
    lastSentAt_ = exchange.FirstSentAt;
    if (exchange.Outcome) co_return std::move(reply);
    // Only silence discards the engine's state; a cancelled request or a failed send says nothing
    // about the agent.
    if (exchange.Outcome.error().Is(std::errc::timed_out)) engine_->Forget();
    co_return Fail(exchange.Outcome.error());
  }

  Result<> Prepare(Exchange& exchange, const snmp::BindingList& oids) {
    if (state_ == State::New) return Fail("the client is not connected");
    // A walk that goes on to its next request after `Close` ends as cancelled, not as unconnected.
    if (state_ == State::Closed) return Fail(Cancelled());
    const size_t limit = opts_.MaxOIDs == 0 ? kDefaultMaxOIDs : opts_.MaxOIDs;
    if (oids.Size() > limit) {
      return Fail("oid count ({}) is greater than the maximum of {}", oids.Size(), limit);
    }
    exchange.To = agent_;
    exchange.OverTcp = overTcp_;
    exchange.Version = opts_.Version;
    exchange.ID = dispatcher_->NewID();
    // A zero or negative timeout is raised to the smallest step, so that a deadline always lies
    // after the sending.
    exchange.Timeout = std::max(opts_.Timeout, base::Duration(1));
    exchange.Retries = opts_.Retries;
    exchange.Doubling = opts_.ExponentialTimeout;
    // Listed last, when nothing more can fail, so that `Close` finds only exchanges that were
    // fully prepared.
    exchanges_.push_back(exchange);
    return {};
  }

  base::Bytes EncodePdu(PduType type, int32_t id, const snmp::BindingList& oids) const {
    const uint32_t repetitions =
        opts_.MaxRepetitions == 0 ? kDefaultMaxRepetitions : opts_.MaxRepetitions;
    // Only GetBulk has a repetition count; the other types send zero in its place.
    return snmp::EncodeRequestPdu(type, id, oids, type == PduType::GetBulk ? repetitions : 0);
  }

  void LogWalk(std::string_view message, const snmp::OID& root) const {
    (opts_.Logger ? *opts_.Logger : logger::Global()).Debug(message, {{"rootOid", root.String()}});
  }

  std::shared_ptr<Dispatcher> dispatcher_;
  snmp::ClientOpts opts_;
  State state_ = State::New;
  bool overTcp_ = false;
  asio::ip::udp::endpoint agent_;
  std::unique_ptr<RemoteEngine> engine_;
  base::Instant lastSentAt_;
  // The list owns nothing. An exchange is unlinked when it ends, whether by answer, error or
  // `Close`.
  Exchange::List<&Exchange::InClient> exchanges_;
};

Client::Client(Transport& transport, snmp::ClientOpts opts)
    : session_(std::make_shared<Session>(transport.dispatcher_, std::move(opts))) {}

// Coroutines that hold the session outlive the client, so their requests are ended here and they
// resume later as cancelled.
Client::~Client() { Close(); }

const snmp::ClientOpts& Client::Opts() const { return session_->Opts(); }

base::Instant Client::LastSentAt() const { return session_->LastSentAt(); }

Result<> Client::Connect() { return session_->Connect(); }

void Client::Close() { session_->Close(); }

Client::Awaitable<Packet> Client::Get(const snmp::BindingList& oids) {
  return Session::Request(session_, PduType::Get, oids);
}

Client::Awaitable<Packet> Client::GetNext(const snmp::BindingList& oids) {
  return Session::Request(session_, PduType::GetNext, oids);
}

Client::Awaitable<> Client::Walk(snmp::OID root, snmp::WalkFunc visit) {
  return Session::Walk(session_, std::move(root), std::move(visit));
}

}  // namespace marrowgate::snmpclient
