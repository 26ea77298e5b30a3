/*
 * Loads the names of SNMP bitmap, integer and OID values from YAML files and looks them up.
 * Populate reads one subdirectory for each kind through LoadKind, where Decode fills the nested
 * maps. Lookups do not fail: an unknown set is an empty one, and a number or OID without a name is
 * returned as its own text.
 */
#include "processors/snmpprocessor/snmp_enum.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/find.h"
#include "base/safepath.h"
#include "base/yaml.h"

namespace marrowgate::snmpprocessor {
namespace {

struct Kind {
  std::string_view Subdirectory;
  std::string_view Word;
  std::string_view LoadedWord;
  std::string_view Counted;
  // Tells whether a parse error names the file or just the directory.
  bool ParseErrorNamesFile;
};

constexpr Kind kBitmap = {"bitmap", "bitmap", "bitmap", "Bitmap enumerated sets", true};
constexpr Kind kInteger = {"integer", "integer", "Integer", "Integer enumerated sets", true};
constexpr Kind kOid = {"oid", "OID", "OID", "OIDs", false};

// The innermost level, where the recursion of the map overload ends. It has to be declared before
// that template, whose unqualified call would not find it otherwise.
Result<> Decode(const base::Yaml& node, std::string& name) {
  ASSIGN_OR_RETURN(name, node.AsText());
  return {};
}

// Recurses once for each level of the map type: ".1.3.1: {1: up}" ends as map[".1.3.1"][1] = "up".
// A key that should be an integer but is none fails the whole document.
template <typename Key, typename T, typename Less>
Result<> Decode(const base::Yaml& node, std::map<Key, T, Less>& map) {
  ASSIGN_OR_RETURN(const auto entries, node.AsMapping());
  for (const auto& [key, value] : entries) {
    if constexpr (std::integral<Key>) {
      ASSIGN_OR_RETURN(const Key number, key.template AsInteger<Key>());
      RETURN_IF_ERROR(Decode(value, map[number]));
    } else {
      RETURN_IF_ERROR(Decode(value, map[key.Text()]));
    }
  }
  return {};
}

Result<std::vector<std::string>> ReadDefinitionDir(const std::string& directory) {
  auto files = base::WalkFiles(directory);
  if (!files) return Fail("error while walking filepath '{}' - {}", directory, files.error());
  std::erase_if(*files, [](const std::string& path) { return !base::IsYamlFile(path); });
  return files;
}

template <typename Map>
Result<> LoadKind(const Kind& kind, const std::string& directory, const logger::Logger& log,
                  Map& out) {
  ASSIGN_OR_RETURN(const auto files,
                   ReadDefinitionDir(base::JoinPath(directory, kind.Subdirectory)),
                   "failed to find SNMP {} enumeration definitions in {}", kind.Word, directory);
  // Everything is gathered here first, so a failure in any file leaves `out` as it was.
  Map all;
  for (const std::string& file : files) {
    ASSIGN_OR_RETURN(const std::string text, base::safepath::ReadFile(file),
                     "failed to read SNMP {} enumeration definitions in {}", kind.Word, file);
    // Made anew for each file, so that the keys left after the merge are this file's own
    // duplicates.
    Map found;
    const auto decode = [&](const base::Yaml& document) { return Decode(document, found); };
    RETURN_IF_ERROR(base::ParseYaml(text).and_then(decode),
                    "could not parse SNMP {} enumerations in {}", kind.Word,
                    kind.ParseErrorNamesFile ? file : directory);
    all.merge(found);  // leaves behind the keys that are taken
    // An outer key may stand in one file only, even if two files name different values under it.
    if (!found.empty()) {
      return Fail("duplicate {} enumerations for {} in {}", kind.Word, found.begin()->first, file);
    }
  }
  out = std::move(all);
  log.Info(fmt::format("SNMP {} enumerations loaded successfully: {} total {}", kind.LoadedWord,
                       out.size(), kind.Counted));
  return {};
}

// The empty set is static, so the reference returned for an unknown key stays valid. One to a
// loaded set lasts until the set is replaced.
template <typename Map>
const typename Map::mapped_type& SetOrEmpty(const Map& sets, std::string_view key) {
  static const typename Map::mapped_type kEmpty;
  const auto* set = base::Find(sets, key);
  return set ? *set : kEmpty;
}

}  // namespace

jzdata::Value FetchBitmap(const SnmpBitmapEnum& set, uint64_t value) {
  std::vector<jzdata::Value> names;
  for (const auto& [bit, name] : set) {
    // The limit is tested first because shifting a 64-bit value by 64 or more is undefined. For
    // 517 bits 0, 2 and 9 pass.
    if (bit < 64 && (value >> bit & 1)) names.emplace_back(name);
  }
  return jzdata::Value::TextList(std::move(names));
}

jzdata::Value FetchInteger(const SnmpIntegerEnum& set, int64_t value) {
  if (const std::string* name = base::Find(set, value)) return *name;
  // digits10 is 18, but the largest values have 19 digits, and one more place is for the sign: 20
  // in all. No terminator is needed, as the view has its length.
  char digits[std::numeric_limits<int64_t>::digits10 + 2];
  return std::string_view(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

// Stops at the first kind that fails. Those loaded before it have been replaced by then, and the
// rest keep what they had.
Result<> SnmpEnum::Populate(const std::string& directory, const logger::Logger& log) {
  ASSIGN_OR_RETURN(const std::string root, base::AbsoluteDirectory(directory));
  RETURN_IF_ERROR(LoadKind(kBitmap, root, log, bitmaps_));
  RETURN_IF_ERROR(LoadKind(kInteger, root, log, integers_));
  return LoadKind(kOid, root, log, oids_);
}

const SnmpBitmapEnum& SnmpEnum::Bitmap(std::string_view key) const {
  return SetOrEmpty(bitmaps_, key);
}

const SnmpIntegerEnum& SnmpEnum::Integer(std::string_view key) const {
  return SetOrEmpty(integers_, key);
}

// An OID without a name is returned as it came, so the result may point into the argument and must
// not outlive it. "1.3.6" is also tried as ".1.3.6", but if that fails too it is returned without
// the dot.
std::string_view SnmpEnum::FetchOid(std::string_view oid) const {
  if (oid.empty() || oid == ".0.0") return "";
  const std::string* name = base::Find(oids_, oid);
  // An OID that was cut out of an index has no leading dot.
  if (!name && !oid.starts_with('.')) name = base::Find(oids_, "." + std::string(oid));
  return name ? *name : oid;
}

}  // namespace marrowgate::snmpprocessor
