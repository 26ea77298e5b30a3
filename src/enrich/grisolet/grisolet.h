#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "base/guarded.h"
#include "enrich/attributes.h"
#include "enrich/grisolet/document_service.h"
#include "enrich/grisolet/options.h"
#include "enrich/grisolet/threat_types.h"
#include "enrich/inclexcl/incl_excl.h"
#include "enrich/ipdb/attrs.h"

namespace marrowgate::grisolet {

/// The source of what the intelligence service knows of public addresses: applications, clouds,
/// threats and autonomous systems.
class Grisolet {
 public:
  Grisolet(const logger::Logger& log, GrisoletOptions options);

  /// Loads the data sets, and starts to refresh them. Only bad options fail it: a load that fails
  /// is logged, and what was loaded before stays. `stop` cuts the first load short.
  Result<> Run(const std::stop_token& stop = {});

  /// Downloads both data sets into the user's paths, and loads neither.
  Result<> StoreResources(const std::stop_token& stop = {}) const;

  /// Nothing until a database has loaded.
  enrich::Attributes Fetch(std::string_view ip, uint64_t asn) const;

 private:
  template <typename T>
  struct DataSet;

  Result<> LoadAll(const std::stop_token& stop);
  template <typename T>
  Result<std::shared_ptr<const T>> Load(const DataSet<T>& set, const std::stop_token& stop) const;
  Result<std::string> Download(Resource resource, const std::stop_token& stop) const;

  const logger::Logger log_;
  const GrisoletOptions options_;
  const DocumentServiceClient documentStore_;
  std::unique_ptr<inclexcl::InclExcl> inclExcl_;
  base::Published<ipdb::IntelligenceDB> db_{nullptr};
  base::Published<ThreatTypes> threatTypes_;
  std::jthread refresher_;
};

}  // namespace marrowgate::grisolet
