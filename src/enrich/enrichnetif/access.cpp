/*
 * Reads the user's file of SNMP access values and answers how to poll a given address. Parse first
 * reads all entries as written, then resolves each against the "default" entry and the built-in
 * values, so lookups need no further inheritance. Fetch picks the best matching entry, or the
 * default if none matches, and fills in the address to poll. A resolved entry without a value
 * means that polling is disabled there.
 */
#include "enrich/enrichnetif/access.h"

#include <algorithm>
#include <map>

#include "enrich/yaml_mapping.h"

namespace marrowgate::enrichnetif {
namespace {

using User = jzdata::V3Credential;

// Drives both the reading of the keys and their inheritance, so the two cannot drift apart. A new
// credential member needs a row here and a line in RequestOpts.
constexpr std::pair<std::string_view, std::string User::*> kUserKeys[] = {
    {"username", &User::Username},
    {"authentication_protocol", &User::AuthenticationProtocol},
    {"authentication_passphrase", &User::AuthenticationPassphrase},
    {"privacy_protocol", &User::PrivacyProtocol},
    {"privacy_passphrase", &User::PrivacyPassphrase}};

/// As written: what is absent is zero or empty.
struct Entry {
  // Optional, because an explicit false must differ from an absent key, which inherits.
  std::optional<bool> Enabled;
  std::string PollIP;
  uint16_t Port = 0;
  uint8_t Version = 0;
  std::string Community;
  bool HasUser = false;
  User V3Credential;
  int64_t Retries = 0;
  int64_t Timeout = 0;
};

Result<Entry> ReadEntry(const base::Yaml& node) {
  RETURN_IF_ERROR(node.AsMapping());
  Entry entry;
  if (!node["enabled"].IsNull()) {
    ASSIGN_OR_RETURN(entry.Enabled, node["enabled"].AsBool());
  }
  ASSIGN_OR_RETURN(entry.PollIP, node["poll_ip"].AsText());
  ASSIGN_OR_RETURN(entry.Port, node["port"].AsInteger<uint16_t>());
  ASSIGN_OR_RETURN(entry.Version, node["version"].AsInteger<uint8_t>());
  ASSIGN_OR_RETURN(entry.Community, node["community"].AsText());
  ASSIGN_OR_RETURN(entry.Retries, node["retries"].AsInteger<int64_t>());
  ASSIGN_OR_RETURN(entry.Timeout, node["timeout"].AsInteger<int64_t>());

  const base::Yaml& user = node["v3_credential"];
  RETURN_IF_ERROR(user.AsMapping());
  // Tells an absent block from an empty one, which Resolve treats differently for SNMPv3.
  entry.HasUser = !user.IsNull();
  for (const auto& [key, member] : kUserKeys) {
    ASSIGN_OR_RETURN(entry.V3Credential.*member, user[key].AsText());
  }
  return entry;
}

Result<std::map<std::string, Entry>> ReadEntries(std::string_view text) {
  ASSIGN_OR_RETURN(const auto nodes, enrich::ParseMapping(text));
  std::map<std::string, Entry> entries;
  for (const auto& [key, node] : nodes) {
    // One bad entry fails the whole text.
    ASSIGN_OR_RETURN(entries[key], ReadEntry(node));
  }
  return entries;
}

// Takes the first value that is not zero or empty: for ports 0, 1161 and 161 the result is 1161,
// for 0, 0 and 161 it is 161. An explicit zero therefore counts as unset. The type is deduced from
// the first two arguments only, which lets a plain 161 convert to a uint16_t.
template <typename T>
T FirstSet(const T& own, const T& inherited, const std::type_identity_t<T>& builtIn) {
  return own != T() ? own : inherited != T() ? inherited : builtIn;
}

// Has three outcomes: an error, nothing for a disabled entry, or complete options.
Result<std::optional<snmp::ClientOpts>> Resolve(const std::string& key, const Entry& entry,
                                                const Entry& defaults) {
  const User builtIn{.AuthenticationProtocol = "noauth", .PrivacyProtocol = "nopriv"};
  SnmpOptions options{
      .Version = entry.Version,  // never inherited
      .Port = FirstSet(entry.Port, defaults.Port, 161),
      .Retries = FirstSet(entry.Retries, std::max<int64_t>(defaults.Retries, 0), 1),
      .Timeout = base::Seconds(FirstSet(entry.Timeout, std::max<int64_t>(defaults.Timeout, 0), 2))};
  for (const auto& [name, member] : kUserKeys) {
    options.V3Credential.*member =
        FirstSet(entry.V3Credential.*member, defaults.V3Credential.*member, builtIn.*member);
  }
  // The entry must have a credential block of its own, but the username in it may be inherited:
  // with a default username, an empty block passes and an absent one fails. Checked before the
  // enabled flag, so a disabled entry can fail too.
  if (entry.Version == 3 && (!entry.HasUser || options.V3Credential.Username.empty())) {
    return Fail("no username specified for SNMPv3 access to {}", key);
  }
  // The entry's own flag decides, then the default's, and without either polling is on.
  if (!entry.Enabled.value_or(defaults.Enabled.value_or(true))) return std::nullopt;

  snmp::ClientOpts opts = RequestOpts(options);
  opts.Community = FirstSet(entry.Community, defaults.Community, "gaskot");
  // Only an entry for a single address can redirect polling. For a range the target stays empty,
  // and Fetch puts in the address that was asked for.
  if (base::IPAddress::Parse(key)) opts.Target = entry.PollIP;
  return opts;
}

}  // namespace

snmp::ClientOpts RequestOpts(const SnmpOptions& options) {
  using enum snmp::Version;
  const User& user = options.V3Credential;
  // Any version but 1 and 3 becomes V2c, including the 0 of an entry that names none.
  return {.Port = options.Port,
          .Version = options.Version == 1   ? V1
                     : options.Version == 3 ? V3
                                            : V2c,
          .Timeout = options.Timeout,
          .Retries = options.Retries,
          .ExponentialTimeout = true,
          .V3Credential = {.Username = user.Username,
                           .AuthenticationProtocol = user.AuthenticationProtocol,
                           .PrivacyProtocol = user.PrivacyProtocol,
                           .AuthenticationPassphrase = user.AuthenticationPassphrase,
                           .PrivacyPassphrase = user.PrivacyPassphrase}};
}

Result<> Access::Open(const logger::Logger& log, const FileOptions& options) {
  return file_.Open(log.Named("snmp_enricher_user_defined_access"), options, "refreshing from file",
                    Parse);
}

Result<Access::Store> Access::Parse(const std::string& path, std::string_view text) {
  ASSIGN_OR_RETURN(auto entries, ReadEntries(text),
                   "Could not parse user-defined access values in {}", path);
  // Creates an empty entry if the file has none, so the loop below sets the store's default from
  // the built-in values. The reference stays valid, since a map does not move its elements.
  const Entry& defaults = entries["default"];
  Store store;
  for (const auto& [key, entry] : entries) {
    // Comes before the key is examined, so an entry that is skipped below can still fail the file.
    ASSIGN_OR_RETURN(Credential credential, Resolve(key, entry, defaults));
    if (key == "default") {
      store.Default = std::move(credential);
    } else if (std::ranges::none_of(key, base::IsSpace)) {  // here a range has no blanks
      store.Entries.Add(key, std::move(credential));
    }
  }
  return store;
}

std::optional<snmp::ClientOpts> Access::Fetch(const std::string& ip) const {
  // Held until the end, because the entry found below points into this store.
  const auto store = file_.Current();
  const Credential* const entry = store->Entries.Find(ip).Best();
  // A matching entry that is disabled yields nothing and does not fall back to the default. The
  // result is a copy, so setting its target leaves the store unchanged.
  Credential credential = entry ? *entry : store->Default;
  if (credential && credential->Target.empty()) credential->Target = ip;
  return credential;
}

}  // namespace marrowgate::enrichnetif
