/*
 * Resolves an exporter and application id to attributes in two steps: the exporter's address
 * selects a vendor name, and that vendor's table is searched for the id. Load reads the
 * definitions file first and then each vendor file it lists, and publishes the new tables only if
 * every one of them could be read. Fetch works on one published snapshot, so both steps see the
 * same load.
 */
#include "enrich/enrichapp/ref_store.h"

#include <vector>

#include "base/files.h"
#include "enrich/yaml_mapping.h"

namespace marrowgate::enrichapp {
namespace {

struct VendorUserDefinition {
  std::string Name;
  std::string FilePath;
};

struct UserDefinition {
  std::vector<VendorUserDefinition> Definitions;
  enrich::AddressTable<std::string> Devices;
};

Result<UserDefinition> DecodeDefinition(const base::Yaml& root) {
  RETURN_IF_ERROR(root.AsMapping());
  UserDefinition definition;
  ASSIGN_OR_RETURN(const auto vendors, root["definitions"].AsSequence());
  for (const base::Yaml& node : vendors) {
    RETURN_IF_ERROR(node.AsMapping());
    VendorUserDefinition& vendor = definition.Definitions.emplace_back();
    ASSIGN_OR_RETURN(vendor.Name, node["name"].AsText());
    ASSIGN_OR_RETURN(vendor.FilePath, node["file_path"].AsText());
  }
  ASSIGN_OR_RETURN(const auto devices, enrich::ReadMapping(root["devices"]));
  for (const auto& [key, node] : devices) {
    ASSIGN_OR_RETURN(std::string vendor, node.AsText());
    definition.Devices.Add(key, std::move(vendor));
  }
  return definition;
}

Result<UserDefinition> ReadDefinition(const std::string& path) {
  const Result<std::string> text = base::ReadFile(path);
  if (!text) return Fail("error reading file '{}' - {}", path, text.error());
  Result<UserDefinition> definition = base::ParseYaml(*text).and_then(DecodeDefinition);
  if (!definition) return Fail("error unmarshaling yaml '{}' - {}", path, definition.error());
  return definition;
}

}  // namespace

Result<> RefStore::Load(const std::string& path) {
  Result<UserDefinition> definition = ReadDefinition(path);
  if (!definition) return Fail("error parsing appID user definition - {}", definition.error());

  auto tables = std::make_shared<Tables>();
  tables->VendorLookup = std::move(definition->Devices);
  std::vector<Error> failures;
  for (const auto& [vendor, written] : definition->Definitions) {
    // Relative paths start from the directory of the definitions file: with /a/defs.yml, "w.yml"
    // becomes /a/w.yml, while "/b/w.yml" stays as written.
    const std::string file =
        written.starts_with('/') ? written : base::DirName(path) + "/" + written;
    if (auto applications =
            base::ReadFile(file).and_then(base::ParseYaml).and_then(ReadApplications)) {
      // Assignment replaces the whole table when a vendor is defined twice; the two files are not
      // combined.
      tables->ByVendor[vendor] = std::move(*applications);
    } else {
      // Collected without stopping, so that a single error names every vendor file that failed.
      failures.emplace_back(
          fmt::format("error reading vendor file '{}' - {}", file, applications.error()));
    }
  }
  if (!failures.empty()) return Fail(Error::Join(failures, "; "));
  tables_.Store(std::move(tables));
  return {};
}

enrich::Attributes RefStore::Fetch(std::string_view exporter, std::string_view appID) const {
  const auto tables = tables_.Load();
  // Points into the snapshot above, which must therefore live until the lookup ends.
  const std::string* const name = tables->VendorLookup.Find(exporter).Best();
  if (!name || name->empty()) return {};
  const auto vendor = tables->ByVendor.find(*name);
  if (vendor == tables->ByVendor.end()) return {};
  const auto application = vendor->second.find(appID);
  // Returned as a copy, since a reload may release these tables once the snapshot is gone.
  return application == vendor->second.end() ? enrich::Attributes() : application->second;
}

}  // namespace marrowgate::enrichapp
