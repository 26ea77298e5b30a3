/*
 * Keeps the IP database and the threat types in memory and answers lookups by address from them.
 * Run loads both once and then starts a thread that loads them again on a ticker. For each set,
 * Load chooses between the user's file, the persisted copy and the service. New data is built
 * aside and published whole, so Fetch can go on with the old snapshot during a refresh.
 */
#include "enrich/grisolet/grisolet.h"

#include "base/thread.h"
#include "enrich/grisolet/mapping.h"
#include "enrich/grisolet/resource_file.h"
#include "enrich/ipdb/codec.h"

namespace marrowgate::grisolet {

// What differs between the two data sets, so that one Load serves both.
template <typename T>
struct Grisolet::DataSet {
  grisolet::Resource Resource;
  std::string_view Name;      ///< in errors
  std::string_view SizeName;  ///< in the log
  // Both paths refer into options_, so a DataSet must not outlive the Grisolet. LoadAll keeps them
  // as locals.
  const std::string& UserPath;
  const std::string& PersistedPath;
  Result<T> (*Decode)(std::string_view bytes);
};

Grisolet::Grisolet(const logger::Logger& log, GrisoletOptions options)
    : log_(log.Named("grisolet_threats")),
      options_(std::move(options)),
      documentStore_(options_.ApiAddr, options_.ApiKey, options_.Timeout) {
  // When disabled, inclExcl_ stays null. Fetch does not reach it then, since Run refuses to load a
  // database and the check for one comes first.
  if (options_.Enabled) {
    inclExcl_ =
        inclexcl::InclExcl::NewOrEmpty(log_, options_.InclExclPath, options_.InclExclRefreshRate);
  } else {
    log_.Info("grisolet not enabled");
  }
}

Result<> Grisolet::Run(const std::stop_token& stop) {
  if (!options_.Enabled) return Fail("grisolet is not enabled");
  if (options_.RefreshRate.count() < 0) return Fail("refresh rate must not be negative");

  // A failed first load does not fail Run: the thread below still starts, and its next tick tries
  // again.
  if (const auto loaded = LoadAll(stop)) {
    log_.Info("resources successfully initialized");
  } else {
    log_.Error("error initializing ipdb & threat collection", {{"error", loaded.error()}});
  }

  refresher_ = base::StartThread("grisolet", [this](const std::stop_token& ended) {
    // A refresh rate of zero stands for the default of four hours.
    base::Ticker ticker(options_.RefreshRate.count() > 0 ? options_.RefreshRate
                                                         : std::chrono::hours(4));
    while (ticker.Wait(ended)) {
      log_.Debug("refreshing resources");
      if (const auto loaded = LoadAll(ended)) {
        // A load that was cut short by shutdown fails too, and that is no error to report.
        log_.Info("refreshed ipdb & threat collection");
      } else if (!ended.stop_requested()) {
        log_.Error("error refreshing ipdb & threat collection", {{"error", loaded.error()}});
      }
    }
  });
  log_.Info("running grisolet");
  return {};
}

// Publishes the threat types before the database. Fetch takes the presence of a database as its
// sign to go on, so by then the types have been stored. If the first set fails, the second is not
// tried. If only the second fails, new threat types serve beside the earlier database.
Result<> Grisolet::LoadAll(const std::stop_token& stop) {
  log_.Info("initializing threat type collection");
  const DataSet<ThreatTypes> collection{Resource::ThreatCollection,
                                        "threat collection",
                                        "Threat Type",
                                        options_.ThreatCollectionPath,
                                        options_.ThreatCollectionPersistedPath,
                                        DecodeThreatTypes};
  ASSIGN_OR_RETURN(auto threatTypes, Load(collection, stop),
                   "error initializing threat collection");
  threatTypes_.Store(std::move(threatTypes));

  log_.Info("initializing ipdb");
  const DataSet<ipdb::IntelligenceDB> database{
      Resource::IpDbCompressed,   "ipdb",      "ipdb", options_.IpDbPath,
      options_.IpdbPersistedPath, ipdb::Decode};
  ASSIGN_OR_RETURN(auto db, Load(database, stop), "error initializing ip trie");
  db_.Store(std::move(db));
  return {};
}

// Tries the sources in a fixed order: the user's file, a fresh persisted copy, the service. The
// result is not published here, so an error at any point leaves the data in use untouched.
template <typename T>
Result<std::shared_ptr<const T>> Grisolet::Load(const DataSet<T>& set,
                                                const std::stop_token& stop) const {
  const std::string failed = fmt::format("failed to initialize {}", set.Name);
  // Takes a Result rather than bytes, so that a failure to read or unpack gets the same prefix as
  // the other errors of this set.
  const auto decode = [&](const Result<std::string>& bytes) -> Result<std::shared_ptr<const T>> {
    if (!bytes) return Wrap(bytes.error(), "{}", failed);
    log_.Info(fmt::format("{} size: {} bytes", set.SizeName, bytes->size()));
    ASSIGN_OR_RETURN(T data, set.Decode(*bytes), "failed to unmarshal {} bytes", set.Name);
    return std::make_shared<const T>(std::move(data));
  };
  const auto read = [&](const std::string& path) {
    log_.Info("fetching resource from file: " + path);
    return decode(ReadResource(path));
  };

  // A user's file is final: if it cannot be read or decoded, the load fails without asking the
  // service. No persisted path is needed in this case.
  if (!set.UserPath.empty()) return read(set.UserPath);
  if (set.PersistedPath.empty()) {
    return Fail("{}: persisted path required for resource, {}", failed, ResourceName(set.Resource));
  }
  ASSIGN_OR_RETURN(const bool fresh, IsFresh(set.PersistedPath, options_.PersistenceInterval), "{}",
                   failed);
  // A fresh copy that does not read or decode is logged and passed over, so a corrupt file heals
  // through the download below.
  if (fresh) {
    auto data = read(set.PersistedPath);
    if (data) return data;
    log_.Error(fmt::format("error fetching persisted file from {}, attempting to fetch from server",
                           set.PersistedPath),
               {{"error", data.error()}});
  }

  // Only what has parsed may replace the copy, which will count as fresh from then on.
  ASSIGN_OR_RETURN(const std::string bytes, Download(set.Resource, stop),
                   "{}: error fetching resource from server", failed);
  ASSIGN_OR_RETURN(auto data, decode(Unpack(bytes)));
  // The bytes are written as they were received, still packed. If the write fails, the decoded
  // data is dropped as well, and the load counts as failed.
  RETURN_IF_ERROR(Persist(set.PersistedPath, bytes), "{}: error persisting file", failed);
  return data;
}

Result<std::string> Grisolet::Download(Resource resource, const std::stop_token& stop) const {
  log_.Info("fetching resource from server: " + ResourceName(resource));
  return documentStore_.Download(resource, stop);
}

// Both paths are checked before anything is downloaded. The sets are stored one after the other,
// so if the ipdb fails, the threat collection has already been written. The bytes are not decoded
// on the way.
Result<> Grisolet::StoreResources(const std::stop_token& stop) const {
  if (options_.ThreatCollectionPath.empty() || options_.IpDbPath.empty()) {
    return Fail("threat collection path and ipdb path are required");
  }
  const auto store = [&](Resource resource, std::string_view name,
                         const std::string& path) -> Result<> {
    ASSIGN_OR_RETURN(const std::string bytes, Download(resource, stop),
                     "error fetching {} from server", name);
    const auto persisted = Persist(path, bytes);
    if (!persisted)
      return Fail("error persisting {} to file: {}, {}", name, path, persisted.error());
    return {};
  };
  RETURN_IF_ERROR(
      store(Resource::ThreatCollection, "threat collection", options_.ThreatCollectionPath));
  return store(Resource::IpDbCompressed, "ipdb", options_.IpDbPath);
}

enrich::Attributes Grisolet::Fetch(std::string_view ip, uint64_t asn) const {
  // This pointer keeps the snapshot alive to the end of the lookup, even if a refresh publishes
  // another meanwhile.
  const auto db = db_.Load();
  const auto address = base::IPAddress::Parse(ip);
  // The order matters: inclExcl_ may be null when there is no database, so `!db` has to come
  // first.
  if (!db || !address || base::IsPrivate(*address) || !inclExcl_->IsIncluded(ip, asn)) return {};
  return MapAttrs(ip, *db->Query(ip), *threatTypes_.Load(), options_.AsPrefixPrecision);
}

}  // namespace marrowgate::grisolet
