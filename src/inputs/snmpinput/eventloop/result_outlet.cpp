/*
 * Passes results from one event loop to a shared queue in batches. A batch leaves at 256 results
 * or when the 10 ms timer fires. If the queue has no room, `full_` holds back further flushes
 * until the queue's callback posts one to the loop.
 */
#include "inputs/snmpinput/eventloop/result_outlet.h"

#include <boost/asio/post.hpp>

namespace marrowgate::eventloop {
namespace {

constexpr size_t kBatchSize = 256;
constexpr std::chrono::milliseconds kLinger(10);
constexpr std::chrono::seconds kDrainPatience(2);

}  // namespace

ResultOutlet::ResultOutlet(boost::asio::io_context& loop, snmptype::GetResultQueue& queue)
    : loop_(loop),
      queue_(queue),
      linger_(loop),
      room_(loop),
      handle_(std::make_shared<base::Guarded<ResultOutlet*>>(this)) {}

ResultOutlet::~ResultOutlet() { *handle_->Lock() = nullptr; }

void ResultOutlet::Put(snmptype::SnmpOpGetResult&& result) {
  batch_.push_back(std::move(result));
  // Results still gather here, and the pending `Flush` takes them along.
  if (full_) return;
  if (batch_.size() >= kBatchSize) return Flush();
  if (std::exchange(lingering_, true)) return;
  linger_.expires_after(kLinger);
  linger_.async_wait([this](boost::system::error_code) {
    lingering_ = false;
    if (!full_) Flush();
  });
}

void ResultOutlet::Flush() {
  if (queue_.Closed()) batch_.clear();
  full_ = !queue_.TryPushBatch(batch_);
  if (!full_) return room_.NotifyAll();
  // The callback holds the handle's lock while it posts, so the destructor cannot finish in
  // between.
  queue_.OnceWritable([handle = handle_] {
    const auto locked = handle->Lock();
    if (ResultOutlet* const outlet = *locked)
      boost::asio::post(outlet->loop_, [outlet] { outlet->Flush(); });
  });
}

void ResultOutlet::Close() {
  *handle_->Lock() = nullptr;
  linger_.cancel();
  room_.NotifyAll();
}

void ResultOutlet::Drain() {
  // Goes on while rounds of up to 2 s shrink the batch; one that moves nothing ends it.
  for (size_t before = SIZE_MAX; batch_.size() < before && !batch_.empty();) {
    before = batch_.size();
    queue_.PushBatch(batch_, base::Clock::now() + kDrainPatience);
  }
}

}  // namespace marrowgate::eventloop
