/*
 * Decides whether an address may be looked up, from include and exclude lists in a YAML file. The
 * constructor loads the file once and then starts a thread that loads it again at intervals. Each
 * load builds new lists aside and publishes them only when the whole file was read, so lookups
 * meanwhile use the former ones.
 */
#include "enrich/inclexcl/incl_excl.h"

#include "base/files.h"
#include "enrich/reload.h"

namespace marrowgate::inclexcl {

Result<std::unique_ptr<InclExcl>> InclExcl::New(const logger::Logger& log, const std::string& path,
                                                base::Duration refreshRate) {
  // An absolute path keeps later reloads on the same file if the working directory changes.
  ASSIGN_OR_RETURN(std::string file, path.empty() ? path : base::AbsolutePath(path));
  return std::unique_ptr<InclExcl>(new InclExcl(log, std::move(file), refreshRate));
}

std::unique_ptr<InclExcl> InclExcl::NewOrEmpty(const logger::Logger& log, const std::string& path,
                                               base::Duration refreshRate) {
  auto list = New(log, path, refreshRate);
  if (list) return std::move(*list);
  log.Error("includes/excludes failed to load", {{"error", list.error()}});
  // An empty path is never made absolute, so the one failure of `New` cannot occur here.
  return *New(log, "", {});
}

InclExcl::InclExcl(logger::Logger log, std::string file, base::Duration refreshRate)
    : log_(std::move(log)), file_(std::move(file)) {
  if (file_.empty()) return;
  if (const auto loaded = Load(); !loaded) {
    log_.Error("Include/Exclude: " + loaded.error().Message());
  }
  // Started even after a failed load, so a file that appears later is picked up. It comes last
  // because the thread uses the other members; being declared last, it is also joined before they
  // are destroyed.
  reloader_ = enrich::ReloadEvery(refreshRate, [this] {
    log_.Debug("Include/Exclude: refreshing from " + file_);
    if (const auto loaded = Load(); !loaded) log_.Error(loaded.error().Message());
  });
}

bool InclExcl::IsIncluded(std::string_view ip, uint64_t asn) const {
  const auto address = base::IPAddress::Parse(ip);
  if (!address) return false;
  // Taken once, so that both lists come from the same load.
  const auto lists = lists_.Load();
  // An empty include list admits every address, and an exclusion beats an inclusion.
  return (lists->Include.Empty() || lists->Include.Has(*address, asn)) &&
         !lists->Exclude.Has(*address, asn);
}

Result<> InclExcl::Load() {
  log_.Debug(fmt::format("Include/Exclude: population from {} started", file_));
  ASSIGN_OR_RETURN(const std::string text, base::ReadFile(file_));
  ASSIGN_OR_RETURN(const base::Yaml document, base::ParseYaml(text), "{}", file_);
  RETURN_IF_ERROR(document.AsMapping(), "{}", file_);
  auto lists = std::make_shared<Lists>();
  ASSIGN_OR_RETURN(lists->Include, ReadList(document["include"]), "{}", file_);
  ASSIGN_OR_RETURN(lists->Exclude, ReadList(document["exclude"]), "{}", file_);
  lists_.Store(std::move(lists));
  log_.Debug(fmt::format("Include/Exclude: population from {} completed", file_));
  return {};
}

Result<InclExcl::AsnCidr> InclExcl::ReadList(const base::Yaml& node) const {
  RETURN_IF_ERROR(node.AsMapping());
  AsnCidr list;
  ASSIGN_OR_RETURN(const auto asns, node["asn"].AsSequence());
  for (const base::Yaml& item : asns) {
    ASSIGN_OR_RETURN(const auto asn, item.AsInteger<uint64_t>());
    // A null item must add nothing: 0 means an unknown system, and in the set it would match every
    // address without a known one.
    if (!item.IsNull()) list.Asns.insert(asn);
  }
  ASSIGN_OR_RETURN(const auto cidrs, node["cidr"].AsTextList());
  for (const std::string& cidr : cidrs) {
    if (const auto address = base::IPAddress::Parse(cidr)) {
      list.Cidrs.Add({*address, address->BitCount()}, true);
    } else if (const auto network = base::IPPrefix::Parse(cidr)) {
      list.Cidrs.Add(*network, true);
    } else {
      // Unlike a value of the wrong type, a bad CIDR is only skipped. An include list of nothing
      // else stays empty and so admits every address.
      log_.Debug(fmt::format(
          "Include/Exclude: Failed to parse CIDR {0} (invalid CIDR address: {0})", cidr));
    }
  }
  return list;
}

}  // namespace marrowgate::inclexcl
