/*
 * Keeps the list of receiver addresses and hands out the living ones in turn. The list is fixed
 * after construction, and the mutex guards only the dead set and the position. Connection workers
 * mark an address dead, and a health check revives it and wakes those who wait.
 */
#include "outputs/httpoutput/conn_manager.h"

#include "base/text.h"

namespace marrowgate::httpoutput {

HttpConnManager::HttpConnManager(const Options& options, const logger::Logger& log) {
  log.Debug("setting up address connections", {{"addresses", options.Addresses}});
  const Result<httpclient::TlsConfig> tls = httpclient::BuildTlsConfig(options.Transport);
  for (const std::string& address : options.Addresses) {
    if (base::Trim(address).empty()) continue;  // a stray comma must not cost its share of bodies
    if (!tls) {
      log.Error("error building http client",
                {{"error", tls.error().Wrapped("error building transport")}});
      continue;
    }
    // A deque keeps its elements in place as it grows at the end, so the pointers in dead_ stay
    // valid.
    all_.emplace_back(
        base::Trim(address),
        httpclient::ClientOptions{.Tls = *tls, .Timeout = options.Times.RequestTimeout});
    if (options.HealthCheck) dead_.insert(&all_.back());
  }
  if (all_.empty()) log.Error("no http clients available");
}

const Connection* HttpConnManager::NextConnection(const std::stop_token& stop,
                                                  base::Duration patience) {
  std::unique_lock lock(mutex_);
  // With no addresses, 0 < 0 stays false, so the call returns null and never reaches the modulo by
  // zero.
  if (!revived_.wait_for(lock, stop, patience, [&] { return dead_.size() < all_.size(); })) {
    return nullptr;
  }
  // Ends within one round, since the lock is held and at least one address is alive.
  for (;;) {
    const Connection* next = &all_[position_];
    position_ = (position_ + 1) % all_.size();
    if (!dead_.contains(next)) return next;
  }
}

bool HttpConnManager::IsAlive(const Connection& connection) const {
  const std::lock_guard lock(mutex_);
  return !dead_.contains(&connection);
}

void HttpConnManager::SetAlive(const Connection& connection, bool alive) {
  const std::lock_guard lock(mutex_);
  if (alive) {
    dead_.erase(&connection);
    revived_.notify_all();
  } else {
    dead_.insert(&connection);
  }
}

}  // namespace marrowgate::httpoutput
