/*
 * Builds immutable YAML nodes and reads them as C++ values. The kind of a scalar is settled once,
 * when the node is made; its text is kept, and numbers are parsed from it again at each reading. A
 * checked reading gives a value or an error with the line, the wanted kind and the found one. A
 * node without storage acts as null, so lookups of absent keys can be chained and still be read at
 * the end.
 */
#include "base/yaml.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/text.h"

namespace marrowgate::base {

// The kind decides which one of `Text`, `Items` and `Entries` may be filled. The others stay
// empty, so the accessors need not check the kind.
struct Yaml::Node {
  Yaml::Kind Kind = Kind::Null;
  int Line = 0;
  std::string Text;
  std::vector<Yaml> Items;
  std::vector<YamlEntry> Entries;
};

namespace {

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, text) != words.end();
}

// Signed text must fit int64 and unsigned text uint64; 128 bits hold both ranges. Anything beyond
// them gives nothing, and Resolve goes on to try it as a float.
std::optional<__int128> ReadInteger(std::string_view text) {
  if (text.starts_with('-') || text.starts_with('+')) {
    if (const auto value = ParseInteger<int64_t>(text)) return *value;
  } else if (const auto value = ParseInteger<uint64_t>(text)) {
    return *value;
  }
  return {};
}

std::optional<double> ReadFloat(std::string_view text) {
  const bool negative = text.starts_with('-');
  // The condition serves as the number of characters to drop, 0 or 1.
  const std::string_view magnitude = text.substr(negative || text.starts_with('+'));
  if (IsOneOf(magnitude, {".inf", ".Inf", ".INF"})) return negative ? -INFINITY : INFINITY;
  // Compared with the sign still on, so a signed NaN is not a number.
  if (IsOneOf(text, {".nan", ".NaN", ".NAN"})) return NAN;
  // Keeps words and hexadecimal forms away from ParseFloat, whatever it would make of them.
  if (text.find_first_not_of("0123456789+-.eE") != text.npos) return {};
  const auto value = ParseFloat(text);
  return value ? std::optional(*value) : std::nullopt;
}

Yaml::Kind Resolve(std::string_view text) {
  if (IsOneOf(text, {"", "~", "null", "Null", "NULL"})) return Yaml::Kind::Null;
  if (IsOneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) return Yaml::Kind::Bool;
  // The empty text has returned above, so there is a first character to look at.
  if (!IsDigit(text[0]) && !Contains("+-.", text.substr(0, 1))) return Yaml::Kind::Text;
  if (ReadInteger(text)) return Yaml::Kind::Integer;
  return ReadFloat(text) ? Yaml::Kind::Float : Yaml::Kind::Text;
}

}  // namespace

Yaml::Yaml(Node node) : node_(std::make_shared<const Node>(std::move(node))) {}

Yaml Yaml::FromText(std::string text, int line) {
  return Yaml(Node{.Kind = Kind::Text, .Line = line, .Text = std::move(text)});
}

Yaml Yaml::FromPlain(std::string text, int line) {
  const Kind kind = Resolve(text);
  // "~" and "null" lose their text, so all nulls read as empty.
  if (kind == Kind::Null) text.clear();
  return Yaml(Node{.Kind = kind, .Line = line, .Text = std::move(text)});
}

Yaml Yaml::FromItems(std::vector<Yaml> items, int line) {
  return Yaml(Node{.Kind = Kind::Sequence, .Line = line, .Items = std::move(items)});
}

Yaml Yaml::FromEntries(std::vector<YamlEntry> entries, int line) {
  return Yaml(Node{.Kind = Kind::Mapping, .Line = line, .Entries = std::move(entries)});
}

const Yaml::Node& Yaml::Get() const {
  // Never freed, so references to it stay valid even while the program's statics are destroyed.
  static const Node& null = *new Node;
  return node_ ? *node_ : null;
}

Yaml::Kind Yaml::GetKind() const { return Get().Kind; }
int Yaml::Line() const { return Get().Line; }
const std::string& Yaml::Text() const { return Get().Text; }
std::span<const Yaml> Yaml::Items() const { return Get().Items; }
std::span<const YamlEntry> Yaml::Entries() const { return Get().Entries; }

// The reference points into this node's storage and lasts only while some copy of the node does. A
// node that is not a mapping has no entries and gives null.
const Yaml& Yaml::operator[](std::string_view key) const {
  static const Yaml null;
  for (const YamlEntry& entry : Entries()) {
    if (entry.Key.Text() == key) return entry.Value;
  }
  return null;
}

bool Yaml::Has(std::string_view key) const {
  return std::ranges::any_of(Entries(), [&](const auto& entry) { return entry.Key.Text() == key; });
}

Failure Yaml::Expected(std::string_view what) const {
  // In the order of `Kind`, whose value is the index.
  constexpr std::string_view kKinds[] = {"null",   "a boolean",  "an integer", "a float",
                                         "a text", "a sequence", "a mapping"};
  return Fail("yaml: line {}: expected {}, found {}", Line(), what,
              kKinds[static_cast<size_t>(GetKind())]);
}

Result<std::string> Yaml::AsText() const {
  // Numbers and booleans pass too: `0123` gives "0123".
  if (!IsScalar()) return Expected("a text");
  return Text();
}

Result<std::vector<std::string>> Yaml::AsTextList() const {
  ASSIGN_OR_RETURN(const auto items, AsSequence());
  std::vector<std::string> texts;
  for (const Yaml& item : items) {
    ASSIGN_OR_RETURN(texts.emplace_back(), item.AsText());
  }
  return texts;
}

Result<std::span<const Yaml>> Yaml::AsSequence() const {
  if (!IsSequence() && !IsNull()) return Expected("a sequence");
  return Items();
}

Result<std::span<const YamlEntry>> Yaml::AsMapping() const {
  if (!IsMapping() && !IsNull()) return Expected("a mapping");
  return Entries();
}

Result<bool> Yaml::AsBool() const {
  if (GetKind() == Kind::Bool) return EqualFold(Text(), "true");
  // These words resolve as text, so they are matched here by spelling, quoted or not.
  if (IsOneOf(Text(), {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"})) return true;
  if (IsNull() || IsOneOf(Text(), {"n", "N", "no", "No", "NO", "off", "Off", "OFF"})) return false;
  return Expected("a boolean");
}

Result<double> Yaml::AsFloat() const {
  switch (GetKind()) {
    case Kind::Null: return 0.0;
    // Cannot be empty: Resolve chose this kind because the same function read the same text.
    case Kind::Integer: return static_cast<double>(*ReadInteger(Text()));
    case Kind::Float: return *ReadFloat(Text());
    default: return Expected("a number");
  }
}

Result<__int128> Yaml::AsInteger(int64_t min, uint64_t max) const {
  std::optional<__int128> value;
  if (GetKind() == Kind::Integer) {
    value = ReadInteger(Text());
  } else if (const auto real = AsFloat();
             real && std::trunc(*real) == *real && std::abs(*real) < 0x1p64) {
    // Whole floats count, so 2.0 gives 2 and 2.5 fails. NaN differs from itself and infinity
    // exceeds the bound, so neither reaches the cast. Null arrives as 0.0.
    value = static_cast<__int128>(*real);
  }
  if (!value || *value < min || *value > max) {
    return Expected(fmt::format("an integer from {} to {}", min, max));
  }
  return *value;
}

}  // namespace marrowgate::base
