/*
 * Carries the requests of many clients over a few shared sockets. `Run` parks a coroutine and
 * files its exchange by id; `Admit` gives it a slot, and `Send` queues it for a flush shared by
 * the whole turn of the loop. Answers find their exchange by id in `Deliver`, while one timer
 * drives deadlines, full buffers and slots. Every ending passes through `Detach`, which clears the
 * exchange from all lists before its coroutine resumes. No lock guards this state, so one thread
 * at a time may use it.
 */
#include "snmp/snmpclient/dispatcher.h"

#include <algorithm>
#include <chrono>

#include <boost/asio/post.hpp>

#include "snmp/snmpclient/tcp_try.h"

namespace marrowgate::snmpclient {
namespace {

using namespace std::chrono_literals;

// A first try gives up its slot after this time even without an answer. With 32 slots, silent
// devices still let 32 new requests out every 50 ms.
constexpr base::Duration kSlotHold = 50ms;
constexpr base::Duration kFullBufferPause = 2ms;
constexpr size_t kMinSlots = 32;

Error TimedOut(const Exchange& exchange) {
  std::string message = fmt::format("request timeout (after {} retries)", exchange.Tries - 1);
  if (exchange.LastRefusal)
    message += ": an answer was refused: " + exchange.LastRefusal->Message();
  return Error(std::move(message), std::make_error_code(std::errc::timed_out));
}

}  // namespace

Error Cancelled() {
  return Error("request cancelled", std::make_error_code(std::errc::operation_canceled));
}

Result<> Dispatcher::Open(asio::ip::udp family) {
  if (closed_) return Fail(Cancelled());
  SocketGroup& group = GroupOf(family);
  if (!group.Sockets().empty()) return {};
  RETURN_IF_ERROR(group.Open(loop_, family, kMaxSlots));
  // The count can only shrink as groups open, and never below the minimum: room for 10 still gives
  // 32 slots.
  slotCount_ = std::clamp(group.Room(), kMinSlots, slotCount_);
  for (size_t i = 0; i < group.Sockets().size(); ++i) Listen(group, i);
  return {};
}

void Dispatcher::Close() {
  closed_ = true;
  std::vector<Exchange*> exchanges;
  // Copied first, because `Abort` erases from the map and would upset a loop over it.
  for (const auto& [id, exchange] : byID_) exchanges.push_back(exchange);
  for (Exchange* exchange : exchanges) Abort(*exchange, Cancelled());
  // Clients may keep this object beyond the loop's end, which Asio's objects must not outlive.
  for (SocketGroup& group : groups_) group.Close();
  timer_.reset();
}

int32_t Dispatcher::NewID() {
  for (;;) {
    if (randomNumbers_.empty()) {
      randomNumbers_.resize(256);
      base::FillRandom({reinterpret_cast<uint8_t*>(randomNumbers_.data()),
                        randomNumbers_.size() * sizeof(uint32_t)});
    }
    // Dropping one bit leaves a number that is never negative. The id is reserved only when
    // `Start` files it, so a caller must not suspend in between.
    const auto id = static_cast<int32_t>(randomNumbers_.back() >> 1);
    randomNumbers_.pop_back();
    if (id != 0 && !byID_.contains(id)) return id;
  }
}

asio::awaitable<void> Dispatcher::Run(Exchange& exchange) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this, &exchange](Exchange::Continuation resume) {
        exchange.Resume.emplace(std::move(resume));
        Start(exchange);
      },
      asio::use_awaitable);
}

void Dispatcher::Abort(Exchange& exchange, Error error) {
  // An exchange without a continuation has already ended, which makes a second abort harmless.
  // Otherwise it leaves all lists at once, but its coroutine resumes from the loop, so callers can
  // finish their own work first.
  if (!exchange.Resume) return;
  exchange.Outcome = Fail(std::move(error));
  asio::post(loop_, Detach(exchange));
}

void Dispatcher::Start(Exchange& exchange) {
  if (closed_) return Abort(exchange, Cancelled());
  if (auto slot = exchange.Resume->get_cancellation_slot(); slot.is_connected()) {
    // Asio clears the slot as the coroutine resumes.
    slot.assign([this, &exchange](asio::cancellation_type) { Abort(exchange, Cancelled()); });
  }
  byID_.emplace(exchange.ID, &exchange);
  waiting_.push_back(exchange);
  Admit();
}

void Dispatcher::Admit() {
  if (waiting_.empty()) return;
  const base::Instant now = base::Clock::now();
  while (!waiting_.empty()) {
    if (slotsTaken_ >= slotCount_) {
      // Only first tries hold slots, in the order they were sent, so the front one is the oldest.
      // If it left 20 ms ago, the next look comes in 30 ms.
      const base::Instant free = slots_.front().SentAt + kSlotHold;
      if (free > now) return WakeAt(free);
      FreeSlot(slots_.front());
      continue;
    }
    Exchange& exchange = waiting_.front();
    waiting_.pop_front();
    slots_.push_back(exchange);
    ++slotsTaken_;
    Send(exchange, now);
  }
}

void Dispatcher::Send(Exchange& exchange, base::Instant now) {
  if (++exchange.Tries == 1) exchange.FirstSentAt = now;
  exchange.SentAt = now;
  exchange.Deadline = now + exchange.Timeout;
  // The end is a good hint, since with equal timeouts the newest deadline is the latest.
  deadlines_.insert(deadlines_.end(), exchange);
  WakeAt(exchange.Deadline);
  if (exchange.OverTcp) return SendOverTcp(exchange);

  // Whatever else this turn of the loop sends leaves in the same system call.
  GroupOf(exchange.To.protocol()).Queue(exchange);
  if (std::exchange(flushPosted_, true)) return;
  asio::post(loop_, [self = shared_from_this()] {
    self->flushPosted_ = false;
    self->Flush();
  });
}

void Dispatcher::SendOverTcp(Exchange& exchange) {
  exchange.Stream = TcpTry::Start(
      loop_, exchange, [self = shared_from_this(), &exchange](const Result<base::Bytes>& answer) {
        // An answer passes the same checks as a datagram, but a failed stream ends the request at
        // once without using its retries.
        answer ? self->Deliver(*answer) : self->Abort(exchange, answer.error());
      });
}

void Dispatcher::Flush() {
  for (SocketGroup& group : groups_) {
    const bool done =
        group.Flush([this](Exchange& exchange, Error error) { Abort(exchange, std::move(error)); });
    if (!done) WakeAt(base::Clock::now() + kFullBufferPause);
  }
}

void Dispatcher::Listen(SocketGroup& group, size_t index) {
  group.Sockets()[index].async_wait(
      Socket::wait_read, [self = shared_from_this(), &group, index](boost::system::error_code) {
        // The limit gives other work on the loop a turn; whatever is left unread makes the next
        // wait complete immediately.
        if (!self->closed_) self->Receive(group.Sockets()[index], 4 * kBatchSize);
        if (!self->closed_) self->Listen(group, index);
      });
}

// A coroutine that an answer resumes may do anything, even close the dispatcher.
void Dispatcher::Receive(Socket& socket, size_t limit) {
  for (size_t received = 0; received < limit && !closed_; received += kBatchSize) {
    const size_t count = inbox_.Fill(socket);
    for (size_t i = 0; i < count; ++i) Deliver(inbox_[i]);
    if (count < kBatchSize) break;
  }
  Admit();
}

void Dispatcher::Deliver(base::ByteView datagram) {
  const Result<snmp::Message> message = snmp::DecodeMessage(datagram);
  if (!message) return;
  const auto found = byID_.find(message->ID());
  if (found == byID_.end() || found->second->Version != message->Version) return;
  Exchange& exchange = *found->second;
  if (Result<> accepted = exchange.Accept(*message); !accepted) {
    exchange.LastRefusal = std::move(accepted.error());
    return;
  }
  // The coroutine runs within this call and may destroy the exchange, so nothing may touch it
  // afterwards.
  Detach(exchange)();
}

void Dispatcher::WakeAt(base::Instant when) {
  // Only an earlier time replaces the one that is set, and moving the timer cancels the wait
  // before it.
  if (when >= wakeAt_ || closed_) return;
  wakeAt_ = when;
  timer_->expires_at(when);
  timer_->async_wait([self = shared_from_this()](boost::system::error_code superseded) {
    if (!superseded) self->OnTimer();
  });
}

void Dispatcher::OnTimer() {
  wakeAt_ = base::Instant::max();
  // Taken before the sockets are read, so a deadline that passes during the reading is left for
  // the next turn, which reads again first.
  const base::Instant now = base::Clock::now();
  // If the loop was held up, answers that came in time are still waiting to be read.
  for (SocketGroup& group : groups_) {
    for (size_t i = 0; i < group.Sockets().size(); ++i) Receive(group.Sockets()[i], 4 * kMaxSlots);
  }
  Flush();
  while (!deadlines_.empty() && deadlines_.begin()->Deadline <= now) {
    Expire(*deadlines_.begin(), base::Clock::now());
  }
  Admit();
  if (!deadlines_.empty()) WakeAt(deadlines_.begin()->Deadline);
}

// A retry keeps its id, so that a late answer to an earlier try serves. It needs no slot, being
// spaced from other retries as the first tries were.
void Dispatcher::Expire(Exchange& exchange, base::Instant now) {
  // With two retries, the first and second tries are followed by another and the third ends the
  // request.
  if (exchange.Tries > exchange.Retries) return Abort(exchange, TimedOut(exchange));
  // Must come before the deadline changes, since the set of deadlines is ordered by it.
  EndTry(exchange);
  if (exchange.Doubling) exchange.Timeout = base::Span(2, exchange.Timeout);
  Send(exchange, now);
}

void Dispatcher::FreeSlot(Exchange& exchange) {
  // An exchange may have lost its slot already, and it must be counted only once.
  if (!exchange.InSlot.is_linked()) return;
  exchange.InSlot.unlink();
  --slotsTaken_;
}

void Dispatcher::EndTry(Exchange& exchange) {
  FreeSlot(exchange);
  exchange.InQueue.unlink();
  exchange.InDeadlines.unlink();
  if (exchange.Stream) std::exchange(exchange.Stream, nullptr)->Abandon();
}

Exchange::Continuation Dispatcher::Detach(Exchange& exchange) {
  EndTry(exchange);
  byID_.erase(exchange.ID);
  exchange.InClient.unlink();
  // Moved out because the exchange may die as soon as the continuation runs; the reset marks it as
  // ended for `Abort`.
  Exchange::Continuation resume = std::move(*exchange.Resume);
  exchange.Resume.reset();
  return resume;
}

}  // namespace marrowgate::snmpclient
