/*
 * Decrypts a SOPS document in memory with an age identity. `Decrypt` gets the data key from the
 * metadata, then `Decryptor` walks the tree, opens the encrypted values and gathers the text that
 * the MAC covers. `CheckMac` compares that text's hash with the stored one, so it has to run after
 * the walk, and the plain tree is returned only if it succeeds.
 */
#include "xstore/sops/sops.h"

#include <array>
#include <charconv>
#include <optional>

#include "base/bytes.h"
#include "base/text.h"
#include "xstore/age/age.h"
#include "xstore/age/armor.h"
#include "xstore/ciphers/ciphers.h"

namespace marrowgate::sops {
namespace {

using base::Yaml;

// `Type` is the label stored beside the ciphertext; `Typed` uses it to turn `Plain` back into a
// scalar.
struct Value {
  std::string Plain;
  std::string Type;
};

// "ENC[AES256_GCM,data:…,iv:…,tag:…,type:…]"
Result<Value> OpenValue(std::string_view text, std::string_view key, std::string_view associated) {
  constexpr std::array<std::string_view, 4> kLabels = {kValuePrefix, ",iv:", ",tag:", ",type:"};
  std::array<std::string_view, 4> fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!text.starts_with(kLabels[i])) return Fail("malformed encrypted value");
    text.remove_prefix(kLabels[i].size());
    // Base64 has neither a comma nor a bracket, so the field ends at the first of them. In
    // `,iv:QUJD,tag:` the label is removed, `QUJD` is taken, and `,tag:` is left for the next
    // pass.
    fields[i] = text.substr(0, text.find_first_of(",]"));
    text.remove_prefix(fields[i].size());
  }
  auto data = base::DecodeBase64(fields[0]);
  const auto nonce = base::DecodeBase64(fields[1]);
  const auto tag = base::DecodeBase64(fields[2]);
  if (text != "]" || !data || !nonce || !tag) return Fail("malformed encrypted value");
  // `Open` takes the ciphertext with its tag appended, while the document stores them apart.
  data->insert(data->end(), tag->begin(), tag->end());
  // For a value, `associated` is its key path, so a ciphertext copied under another key does not
  // open.
  auto plain = ciphers::Open(ciphers::Aead::Aes256Gcm, key, base::AsText(*nonce),
                             base::AsText(*data), associated);
  if (!plain) return Fail("it was changed or moved");
  return Value{std::move(*plain), std::string(fields[3])};
}

Result<Yaml> Typed(const Value& value, int line) {
  // Text types skip the parsing below, so a `str` of `007` stays text.
  if (value.Type == "str" || value.Type == "bytes" || value.Type == "time")
    return Yaml::FromText(value.Plain, line);
  // Lower case lets `True` be read as a boolean. A `float` may be stored as `3`, so a whole number
  // fits that type as well.
  const Yaml node = Yaml::FromPlain(base::ToLower(value.Plain), line);
  const bool whole = node.GetKind() == Yaml::Kind::Integer;
  const bool fits = (value.Type == "int" && whole) ||
                    (value.Type == "float" && (whole || node.GetKind() == Yaml::Kind::Float)) ||
                    (value.Type == "bool" && node.GetKind() == Yaml::Kind::Bool);
  if (!fits) return Fail("it is not of type {}", base::Quote(value.Type));
  return node;
}

// The form in which an unencrypted scalar enters the MAC.
std::string MacText(const Yaml& scalar) {
  if (scalar.GetKind() == Yaml::Kind::Bool) return *scalar.AsBool() ? "True" : "False";
  if (scalar.GetKind() == Yaml::Kind::Integer) {
    // An integer beyond the range of `int64_t` falls through to its text as written.
    if (const auto number = scalar.AsInteger<int64_t>()) return std::to_string(*number);
  } else if (scalar.GetKind() == Yaml::Kind::Float) {
    std::array<char, 400> digits;  // the longest double without an exponent has 327
    // Fixed notation writes out the exponent: `1e3` enters the MAC as `1000`.
    return {digits.begin(),
            std::to_chars(digits.begin(), digits.end(), *scalar.AsFloat(), std::chars_format::fixed)
                .ptr};
  }
  return scalar.Text();
}

// A value's own form tells whether it is encrypted. The metadata's rules for that are not signed,
// so following them would prove nothing more.
class Decryptor {
 public:
  // The different start of `covered_` ties the MAC to the mode: with the flag flipped, the hash
  // differs even if all values are encrypted.
  Decryptor(std::string key, bool macOnlyEncrypted)
      : key_(std::move(key)),
        macOnlyEncrypted_(macOnlyEncrypted),
        covered_(macOnlyEncrypted ? ciphers::Sha256("sops") : "") {}

  // `path` is every key on the way, each followed by a colon.
  Result<Yaml> Mapping(const Yaml& mapping, const std::string& path) {
    std::vector<base::YamlEntry> entries;
    for (const auto& [key, value] : mapping.Entries()) {
      // Only the top-level entry is metadata; the same key deeper down is ordinary data.
      if (path.empty() && key.Text() == kMetadataKey) continue;
      ASSIGN_OR_RETURN(const auto plain, Node(value, path + key.Text() + ':'));
      // A list can drop a comment, but here a key would be left without a value.
      if (!plain) return Fail("a comment stands for the value on line {}", value.Line());
      entries.push_back({key, *plain});
    }
    return Yaml::FromEntries(std::move(entries), mapping.Line());
  }

  // The MAC is itself an encrypted value with `lastmodified` as associated data, so changing that
  // date makes it fail to open.
  Result<> CheckMac(const Yaml& metadata) const {
    ASSIGN_OR_RETURN(const Value stored,
                     OpenValue(metadata["mac"].Text(), key_, metadata["lastmodified"].Text()),
                     "cannot decrypt the MAC");
    const std::string mac = base::EncodeHex(base::AsBytes(ciphers::Sha512(covered_)));
    if (!ciphers::EqualInConstantTime(base::ToUpper(mac), stored.Plain))
      return Fail("MAC mismatch: a value was added, removed or changed");
    return {};
  }

 private:
  // Gives nothing for a comment, which in a list is stored as an item.
  Result<std::optional<Yaml>> Node(const Yaml& node, const std::string& path) {
    if (node.IsMapping()) return Mapping(node, path);
    if (node.IsSequence()) return Sequence(node, path);
    if (node.Text().starts_with(kValuePrefix)) {
      // The message drops the final colon: `a:b:` is reported as `a:b`.
      ASSIGN_OR_RETURN(auto plain, Encrypted(node, path), "cannot decrypt {}",
                       base::Quote(path.substr(0, path.size() - 1)));
      return plain;
    }
    // Plain scalars count towards the MAC unless it covers encrypted values only.
    if (!macOnlyEncrypted_) covered_ += MacText(node);
    return node;
  }

  Result<Yaml> Sequence(const Yaml& sequence, const std::string& path) {
    std::vector<Yaml> items;
    for (const Yaml& item : sequence.Items()) {
      // Items share the path of their list, without an index. Their order is therefore checked by
      // the MAC, not by the associated data.
      ASSIGN_OR_RETURN(const auto plain, Node(item, path));
      if (plain) items.push_back(*plain);
    }
    return Yaml::FromItems(std::move(items), sequence.Line());
  }

  Result<std::optional<Yaml>> Encrypted(const Yaml& scalar, const std::string& path) {
    ASSIGN_OR_RETURN(const Value value, OpenValue(scalar.Text(), key_, path));
    if (value.Type == "comment") return std::nullopt;
    // The decrypted text is added as it is, before `Typed` can change its form, and in document
    // order. Comments return earlier and stay out of the MAC.
    covered_ += value.Plain;
    return Typed(value, scalar.Line());
  }

  const std::string key_;
  const bool macOnlyEncrypted_;
  std::string covered_;
};

// Tries the recipients in turn until one opens with this identity. If none does, the error of the
// last one is returned, or the initial one for an empty list.
Result<std::string> DataKey(const Yaml& metadata, const age::Identity& identity) {
  Result<std::string> key = Fail("the document has no age recipient");
  for (const Yaml& recipient : metadata["age"].Items()) {
    key = age::Dearmor(recipient["enc"].Text()).and_then([&](const std::string& file) {
      return age::Decrypt(file, identity);
    });
    if (key) break;
  }
  return key;
}

}  // namespace

Result<Yaml> Decrypt(const Yaml& document, const age::Identity& identity) {
  const Yaml& metadata = document[kMetadataKey];
  if (!metadata.IsMapping()) return Fail("sops metadata not found");
  ASSIGN_OR_RETURN(std::string key, DataKey(metadata, identity), "sops: cannot get the data key");
  // A missing flag counts as false, so plain values are then covered as well.
  Decryptor decryptor(std::move(key), metadata["mac_only_encrypted"].AsBool().value_or(false));
  ASSIGN_OR_RETURN(Yaml plain, decryptor.Mapping(document, ""), "sops");
  RETURN_IF_ERROR(decryptor.CheckMac(metadata), "sops");
  return plain;
}

}  // namespace marrowgate::sops
