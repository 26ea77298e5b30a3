#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace marrowgate::base {

struct YamlEntry;

/// An immutable node of a YAML document, cheap to copy. A scalar keeps its text as written, so
/// the reader decides whether `0123` is a number. Errors give the line but never quote a value,
/// which may be a secret.
class Yaml {
 public:
  /// Plain scalars resolve as in the YAML 1.2 core schema; quoted ones are always text.
  enum class Kind : uint8_t { Null, Bool, Integer, Float, Text, Sequence, Mapping };

  /// Null.
  Yaml() = default;

  static Yaml FromText(std::string text, int line = 0);
  /// A scalar as if it stood unquoted in a file: `FromPlain("true")`, `FromPlain("42")`.
  static Yaml FromPlain(std::string text, int line = 0);
  static Yaml FromItems(std::vector<Yaml> items, int line = 0);
  static Yaml FromEntries(std::vector<YamlEntry> entries, int line = 0);

  Kind GetKind() const;
  bool IsNull() const { return GetKind() == Kind::Null; }
  bool IsScalar() const { return GetKind() < Kind::Sequence; }
  bool IsSequence() const { return GetKind() == Kind::Sequence; }
  bool IsMapping() const { return GetKind() == Kind::Mapping; }

  /// Counted from 1; 0 for a node that no file holds.
  int Line() const;

  // These three are empty for a node of another kind, and for null.
  const std::string& Text() const;
  std::span<const Yaml> Items() const;
  /// In the order of the file, with `<<` merged in.
  std::span<const YamlEntry> Entries() const;

  /// The value under a key of a mapping, or null.
  const Yaml& operator[](std::string_view key) const;
  bool Has(std::string_view key) const;

  // Checked readings. Null reads as empty, zero or false.
  Result<std::string> AsText() const;
  Result<std::vector<std::string>> AsTextList() const;
  Result<std::span<const Yaml>> AsSequence() const;
  Result<std::span<const YamlEntry>> AsMapping() const;
  /// Also takes yes, no, on and off.
  Result<bool> AsBool() const;
  Result<double> AsFloat() const;

  template <std::integral T>
  Result<T> AsInteger() const {
    using Limits = std::numeric_limits<T>;
    ASSIGN_OR_RETURN(const __int128 value, AsInteger(Limits::min(), Limits::max()));
    return static_cast<T>(value);
  }

  /// "yaml: line 3: expected <what>, found a sequence"
  Failure Expected(std::string_view what) const;

 private:
  struct Node;

  explicit Yaml(Node node);
  const Node& Get() const;
  Result<__int128> AsInteger(int64_t min, uint64_t max) const;

  std::shared_ptr<const Node> node_;
};

struct YamlEntry {
  Yaml Key;  ///< always a scalar
  Yaml Value;
};

/// Reads the first document of a text; an empty text gives null. A repeated key is an error.
Result<Yaml> ParseYaml(std::string_view text);

/// Block style. Texts that would read back as another kind are quoted.
Result<std::string> EmitYaml(const Yaml& document, int indent = 4);

}  // namespace marrowgate::base
