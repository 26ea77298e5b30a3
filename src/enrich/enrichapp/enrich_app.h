#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "enrich/cache.h"
#include "enrich/enrichapp/ip_store.h"
#include "enrich/enrichapp/ref_store.h"
#include "jzdata/options.h"

namespace marrowgate::enrichapp {

struct LookupOptions {
  bool Enable = false;  ///< whether the file is read; the lookup and its cache work in any case
  std::string Path;
  enrich::CustodianOptions Custodian;
  std::function<void()> CacheHitFunc;
  std::function<void()> CacheMissFunc;
};

struct Options {
  LookupOptions AppID;
  LookupOptions IP;
  base::Duration RefreshInterval{};  ///< zero reads the files once
};

Options OptionsFrom(const jzdata::AppOptions& settings);

/// The application of a flow: "name", "category", "subcategory" and free metadata, any of which may
/// be missing. An empty answer is cached like any other. All workers of a processor share one.
class EnrichApp {
 public:
  static Result<std::unique_ptr<EnrichApp>> New(const Options& options);

  /// `appID` is a label such as "3..443", or a vendor's number in decimal.
  enrich::Answer FetchByAppID(const base::IPAddress& exporter, std::string_view appID);
  enrich::Answer FetchByIP(const base::IPAddress& ip, uint16_t port);

  /// Merges what an exporter announces into the cached answer. If there was none, the definitions
  /// are not consulted until this one expires.
  void StoreAppID(const base::IPAddress& exporter, std::string_view appID,
                  enrich::Answer attributes);

  double AppIDCacheSize() const { return static_cast<double>(appIDCache_.Size()); }
  double IPCacheSize() const { return static_cast<double>(ipCache_.Size()); }

 private:
  /// An address, never IPv4-mapped, and an application id or a port.
  template <typename ID>
  struct Index {
    template <typename Other>
    bool operator==(const Index<Other>& other) const {
      return IP == other.IP && Within == other.Within;
    }

    friend size_t hash_value(const Index& index) {
      size_t hash = hash_value(index.IP);
      boost::hash_combine(hash, index.Within);
      return hash;
    }

    base::IPAddress IP;
    ID Within;
  };

  explicit EnrichApp(const Options& options);

  void Reload();

  const Options options_;
  const logger::Logger log_ = logger::Global().Named("enricher");
  const logger::Logger appIDLog_ = log_.Named("app-id_memstore");
  const logger::Logger ipLog_ = log_.Named("ip_memstore");
  RefStore appIDRefStore_;
  UserDefinedIPStore ipRefStore_;
  enrich::Cache<Index<std::string>> appIDCache_;
  enrich::Cache<Index<uint16_t>> ipCache_;
  std::jthread reloader_;
};

}  // namespace marrowgate::enrichapp
