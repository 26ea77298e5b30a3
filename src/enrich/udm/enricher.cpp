/*
 * Keeps user-defined metadata both in a YAML file and as entries in memory. Queries use the
 * published entries and do not take the file lock. Changes go through `Change`, which edits a
 * copy, writes the file and only then publishes the copy; `Load` reads the file into new entries
 * and publishes those. So a query sees either the old entries or the new ones, whole. `Initialize`
 * does the first load, and `Run` starts the repeated ones.
 */
#include "enrich/udm/enricher.h"

#include <algorithm>

#include "base/files.h"
#include "enrich/reload.h"
#include "enrich/udm/entries.h"

namespace marrowgate::udm {
namespace {

Result<UDMs> ParseUDMs(std::string_view text) {
  ASSIGN_OR_RETURN(const enrich::YamlMapping mapping, enrich::ParseMapping(text));
  UDMs udms;
  for (const auto& [key, node] : mapping) {
    ASSIGN_OR_RETURN(udms[key], UDM::FromYaml(node));
  }
  return udms;
}

// Stops at the first bad entry, which leaves `entries` half filled; callers therefore pass entries
// that are not published yet.
Result<> InsertAll(Entries& entries, const UDMs& udms) {
  for (const auto& [key, udm] : udms) RETURN_IF_ERROR(entries.Insert(key, udm));
  return {};
}

}  // namespace

Enricher::Enricher(const logger::Logger& log, Opts opts)
    : log_(log.Named("udm_enricher")), opts_(std::move(opts)) {}

Result<> Enricher::Initialize() {
  if (opts_.Enable) RETURN_IF_ERROR(Load(), "failed to load user-defined metadata");
  return {};
}

void Enricher::Run() {
  // The callback uses `this`; as `reloader_` is the last member, its thread is joined before the
  // others are destroyed.
  reloader_ = enrich::ReloadEvery(opts_.RefreshInterval, [this] {
    log_.Debug("refreshing UDMs from file", {{"file", opts_.File}});
    // After a failure the entries from before stay in use.
    if (const auto loaded = Load(); !loaded) {
      log_.Error("failed to load UDMs from file",
                 {{"file", opts_.File}, {"error", loaded.error()}});
    }
  });
}

Result<> Enricher::Load() {
  // Without a file the entries live in memory only, and a reload must leave them alone.
  if (opts_.File.empty()) return {};
  // Held from reading to publishing: otherwise a change made in between would be overwritten by
  // the older text.
  const std::scoped_lock lock(fileMutex_);
  ASSIGN_OR_RETURN(const std::string text, base::ReadFile(opts_.File), "failed to read file: {}",
                   opts_.File);
  ASSIGN_OR_RETURN(const UDMs udms, ParseUDMs(text), "failed to unmarshal file: {}", opts_.File);
  auto entries = std::make_shared<Entries>();
  RETURN_IF_ERROR(InsertAll(*entries, udms));
  entries_.Store(std::move(entries));
  return {};
}

Result<enrich::Attributes> Enricher::Enrich(std::string_view ip) const {
  return entries_.Load()->Enrich(ip);
}
Result<UDM> Enricher::Get(std::string_view key) const { return entries_.Load()->Get(key); }
Result<UDMs> Enricher::List(std::string_view ip) const { return entries_.Load()->List(ip); }
UDMs Enricher::ListAll() const { return entries_.Load()->ListAll(); }
size_t Enricher::Count() const { return entries_.Load()->Count(); }

Result<> Enricher::InsertBulk(const UDMs& udms) {
  return Change([&](Entries& entries) { return InsertAll(entries, udms); });
}

Result<> Enricher::UpdateBulk(const UDMs& udms) {
  return Change([&](Entries& entries) -> Result<> {
    for (const auto& [key, udm] : udms) RETURN_IF_ERROR(entries.Replace(key, udm));
    return {};
  });
}

Result<UDM> Enricher::UpdateFields(const std::string& key, const UDM& udm,
                                   std::span<const std::string> fields) {
  ASSIGN_OR_RETURN(const UDMs updated, UpdateFieldsBulk({{key, udm}}, fields));
  return updated.at(key);
}

Result<UDMs> Enricher::UpdateFieldsBulk(const UDMs& udms, std::span<const std::string> fields) {
  constexpr std::string_view kUpdatable[] = {"name", "tags", "vlan", "internal", "metadata"};
  for (const std::string& field : fields) {
    // Checked before `Change`, so a wrong field name touches neither the entries nor the file.
    if (std::ranges::count(kUpdatable, field) == 0) {
      return Invalid(Fail("invalid field(s) to update: invalid field '{}'", field));
    }
  }
  UDMs updated;
  RETURN_IF_ERROR(Change([&](Entries& entries) -> Result<> {
    for (const auto& [key, udm] : udms) {
      // Reads from the copy under the lock, so no other change can slip in between reading an
      // entry and replacing it.
      ASSIGN_OR_RETURN(updated[key], entries.Get(key));
      updated[key].UpdateFields(udm, fields);
      RETURN_IF_ERROR(entries.Replace(key, updated[key]));
    }
    return {};
  }));
  return updated;
}

Result<> Enricher::Delete(const std::string& key) {
  return Change([&](Entries& entries) { return entries.Delete(key); });
}

Result<> Enricher::Change(const std::function<Result<>(Entries&)>& change) {
  const std::scoped_lock lock(fileMutex_);
  auto entries = std::make_shared<Entries>(*entries_.Load());
  RETURN_IF_ERROR(change(*entries));
  // Written before it is published: if writing fails, queries go on with the old entries.
  if (const auto written = WriteYaml(entries->ListAll()); !written) {
    return Invalid(Wrap(written.error(), "failed to write UDMs to file"));
  }
  entries_.Store(std::move(entries));
  return {};
}

Result<> Enricher::WriteYaml(const UDMs& udms) const {
  if (opts_.File.empty()) return {};
  std::vector<base::YamlEntry> entries;
  for (const auto& [key, udm] : udms) entries.push_back({base::Yaml::FromText(key), udm.ToYaml()});
  ASSIGN_OR_RETURN(const std::string text,
                   base::EmitYaml(base::Yaml::FromEntries(std::move(entries))),
                   "failed to marshal UDMs");
  RETURN_IF_ERROR(base::ReplaceFile(opts_.File, text, 0644), "failed to write UDMs to file: {}",
                  opts_.File);
  return {};
}

}  // namespace marrowgate::udm
