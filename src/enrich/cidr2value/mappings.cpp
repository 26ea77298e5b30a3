/*
 * Answers an address with a text from a user's YAML file, by exact spelling first and by
 * containing network second. Load parses the file into fresh tables and publishes them in one
 * step, and Fetch works on whichever tables were current when it began. The constructor loads once
 * and then hands the same step to a reload thread; with an empty path it does neither.
 */
#include "enrich/cidr2value/mappings.h"

#include "base/files.h"
#include "enrich/reload.h"
#include "enrich/yaml_mapping.h"

namespace marrowgate::cidr2value {

Result<std::unique_ptr<Mappings>> Mappings::New(const logger::Logger& log, const std::string& path,
                                                base::Duration refreshRate) {
  ASSIGN_OR_RETURN(std::string file, path.empty() ? path : base::AbsolutePath(path));
  return std::unique_ptr<Mappings>(new Mappings(log, std::move(file), refreshRate));
}

Mappings::Mappings(const logger::Logger& log, std::string file, base::Duration refreshRate)
    : log_(log.Named("ip/cider_to_values")), file_(std::move(file)) {
  if (file_.empty()) return;
  const auto load = [this] {
    if (const auto loaded = Load(); !loaded) log_.Error(loaded.error().Message());
  };
  load();
  // Started after the first load, so two loads never overlap. The thread keeps `this`, so the
  // object must stay at its address, which New ensures by creating it on the heap.
  reloader_ = enrich::ReloadEvery(refreshRate, [this, load] {
    log_.Debug("refreshing from file", {{"file", file_}});
    load();
  });
  if (reloader_.joinable()) log_.Info("started for file", {{"file", file_}});
}

std::string Mappings::Fetch(std::string_view ip) const {
  const auto found = [&](const std::string& value, std::string_view kind) {
    if (log_.Enabled(logger::Level::Debug)) {
      log_.Debug(fmt::format("{} found for {} from {} entry", value, ip, kind));
    }
    return value;
  };
  // This snapshot keeps the entries valid until the return, even if a reload publishes new tables
  // meanwhile.
  const auto tables = tables_.Load();
  // Compared as text, so an entry "2001:db8::1" does not match a query for "2001:0db8::1", which
  // goes on to the networks.
  if (const auto entry = tables->Ipaddrs.find(ip); entry != tables->Ipaddrs.end()) {
    return found(entry->second, "IP");
  }
  const auto address = base::IPAddress::Parse(ip);
  const std::string* value = address ? tables->Cidrs.Find(*address) : nullptr;
  return value ? found(*value, "CIDR") : "";
}

Result<> Mappings::Load() {
  log_.Debug("population from file started", {{"file", file_}});
  ASSIGN_OR_RETURN(const std::string text, base::ReadFile(file_),
                   "Failed to read user-defined values from {}", file_);
  ASSIGN_OR_RETURN(const auto entries, enrich::ParseMapping(text),
                   "Could not parse user-defined values in {}", file_);

  auto tables = std::make_shared<Tables>();
  for (const auto& [key, value] : entries) {
    if (value.GetKind() != base::Yaml::Kind::Text) {
      log_.Warn(fmt::format("provided value for {} in {} is not a string!", key, file_));
    } else if (base::IPAddress::Parse(key)) {
      tables->Ipaddrs.emplace(key, value.Text());
    } else if (const auto network = base::IPPrefix::Parse(key)) {
      tables->Cidrs.Add(*network, value.Text());
    }
  }
  // Reached only once the whole file is parsed; the early returns above leave the previous tables
  // in use.
  tables_.Store(std::move(tables));
  log_.Debug("population from file completed", {{"file", file_}});
  return {};
}

}  // namespace marrowgate::cidr2value
