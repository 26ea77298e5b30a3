/*
 * Finds the application of a flow by exporter and application id, or by address and port, with a
 * cache in front of each reference store. A cache miss reads the store and merges the result into
 * the cache, where announcements from exporters are merged too. New loads the enabled stores
 * before it starts the reload thread, so a bad file stops the start, whereas a later failure is
 * only logged.
 */
#include "enrich/enrichapp/enrich_app.h"

#include "enrich/reload.h"

namespace marrowgate::enrichapp {
namespace {

constexpr const char* kAppIDLoadFailure = "error loading file to reference store for app id";
constexpr const char* kIPLoadFailure = "error loading file to reference store for ip";

template <typename Cache>
typename Cache::Options CacheOptions(const logger::Logger& log, const LookupOptions& options) {
  // The callback holds its own copy of the logger, so it does not depend on the reference passed
  // in here.
  return {.Logger = log,
          .Custodian = options.Custodian,
          .CacheHitFunc = options.CacheHitFunc,
          .CacheMissFunc = options.CacheMissFunc,
          .ExpiredFunc = [log](const auto&) { log.Debug("deleted entry"); }};
}

// The address becomes a text only if the entry is wanted.
void Debug(const logger::Logger& log, std::string_view event, const auto& index,
           std::string_view label, std::source_location where = std::source_location::current()) {
  if (!log.Enabled(logger::Level::Debug)) return;
  log.Debug(fmt::format("{} {} {} {}", event, index.IP.String(), label, index.Within), {}, where);
}

}  // namespace

Options OptionsFrom(const jzdata::AppOptions& settings) {
  return {.AppID = {settings.IDEnable, settings.IDFilePath, {settings.IDTTL, settings.IDPassDelay}},
          .IP = {settings.IPEnable,
                 settings.IPPortFilePath,
                 {settings.IPPortTTL, settings.IPPortPassDelay}},
          .RefreshInterval = base::Minutes(settings.RefreshRate)};
}

EnrichApp::EnrichApp(const Options& options)
    : options_(options),
      appIDCache_(
          CacheOptions<decltype(appIDCache_)>(log_.Named("appid_custodian"), options.AppID)),
      ipCache_(CacheOptions<decltype(ipCache_)>(log_.Named("ip_custodian"), options.IP)) {}

Result<std::unique_ptr<EnrichApp>> EnrichApp::New(const Options& options) {
  // Created on the heap before the reloader starts, because that thread keeps the raw pointer,
  // which must stay valid when ownership passes to the caller.
  std::unique_ptr<EnrichApp> enricher(new EnrichApp(options));
  if (options.AppID.Enable) {
    const Result<> loaded = enricher->appIDRefStore_.Load(options.AppID.Path);
    if (!loaded) return Fail("{} - {}", kAppIDLoadFailure, loaded.error());
  }
  if (options.IP.Enable) {
    const Result<> loaded = enricher->ipRefStore_.Load(options.IP.Path);
    if (!loaded) return Fail("{} - {}", kIPLoadFailure, loaded.error());
  }
  if (options.AppID.Enable || options.IP.Enable) {
    enricher->reloader_ =
        enrich::ReloadEvery(options.RefreshInterval, [self = enricher.get()] { self->Reload(); });
  }
  return enricher;
}

// Each store is loaded on its own, so one bad file does not hold up the other, and a store whose
// load fails keeps its previous data. The caches are not cleared: an answer already cached stays
// in use until it expires.
void EnrichApp::Reload() {
  const auto reload = [this](auto& store, const LookupOptions& options, const char* code,
                             const char* message) {
    if (!options.Enable) return;
    if (const Result<> loaded = store.Load(options.Path); !loaded) {
      logger::CodedError{loaded.error(), code, message}.Log(log_);
    }
  };
  reload(appIDRefStore_, options_.AppID, "enrich/appid-load-error", kAppIDLoadFailure);
  reload(ipRefStore_, options_.IP, "enrich/ip-load-error", kIPLoadFailure);
}

enrich::Answer EnrichApp::FetchByAppID(const base::IPAddress& exporter, std::string_view appID) {
  const Index<std::string_view> index{exporter.Unmapped(), appID};
  Debug(appIDLog_, "fetching attributes - ip", index, "appID");
  if (auto cached = appIDCache_.Find(index)) return std::move(*cached);
  enrich::Answer answer = enrich::Share(appIDRefStore_.Fetch(exporter.String(), appID));
  StoreAppID(exporter, appID, answer);
  // Returns what the store gave, even if the cache has merged it into an entry that another worker
  // stored since the Find.
  return answer;
}

void EnrichApp::StoreAppID(const base::IPAddress& exporter, std::string_view appID,
                           enrich::Answer attributes) {
  // Owns its id, unlike the index used for lookups, since a cached key outlives the caller's view.
  const Index<std::string> index{exporter.Unmapped(), std::string(appID)};
  const bool isNew = appIDCache_.Merge(index, std::move(attributes));
  Debug(appIDLog_, isNew ? "adding attributes to new ip -" : "adding attributes to existing ip -",
        index, "appid");
}

enrich::Answer EnrichApp::FetchByIP(const base::IPAddress& ip, uint16_t port) {
  const Index<uint16_t> index{ip.Unmapped(), port};
  Debug(ipLog_, "in-memory store fetching attributes - ip", index, "appID");
  if (auto cached = ipCache_.Find(index)) return std::move(*cached);
  enrich::Answer answer = enrich::Share(ipRefStore_.Fetch(ip.String(), port));
  // Merges even an empty answer, so an address and port without a match are not looked up in the
  // store again until the entry expires.
  const bool isNew = ipCache_.Merge(index, answer);
  Debug(ipLog_,
        isNew ? "in-memory store adding attributes to new ip -"
              : "in-memory store adding attributes to existing ip -",
        index, "appid");
  return answer;
}

}  // namespace marrowgate::enrichapp
