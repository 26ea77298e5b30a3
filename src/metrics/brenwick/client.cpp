/*
 * Runs the collectors and then the providers against one registry, and serves the page of that
 * registry.
 */
#include "metrics/brenwick/client.h"

#include <stdexcept>

#include "metrics/page.h"

namespace marrowgate::brenwick {

Result<> Client::Initialize() {
  for (const Collector& collector : collectors_) RETURN_IF_ERROR(collector(registry_));
  // Set after the last collector has succeeded, so a failure on the first call leaves
  // Initialized() false.
  collection_.emplace();
  for (const ProviderConstructor& provider : providers_) {
    if (provider) provider(registry_, *collection_);
  }
  return {};
}

Client& Client::MustInitialize() {
  if (const Result<> done = Initialize(); !done) throw std::logic_error(done.error().Message());
  return *this;
}

httpserver::Handler Client::ToHttpHandler() const {
  // The handler refers to the registry and not to the client, so it is the registry that must
  // outlive it.
  return [&registry = registry_](const httpserver::Request& request) {
    return metrics::ServePage(registry.Gather(), request);
  };
}

}  // namespace marrowgate::brenwick
