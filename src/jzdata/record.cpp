/*
 * Builds the record of a flow's opposite direction, and the explicit copies of records. For the
 * reverse, field names are swapped by prefix and the values of two fields are turned, and then the
 * fields held for the other direction are laid over the result. Interned names go through a
 * per-thread table, while names held as plain text are worked out at each call.
 */
#include "jzdata/record.h"

#include <fmt/core.h>

namespace marrowgate::jzdata {
namespace {

// Longer prefixes must stand before "flow.in." and "flow.out.", which would otherwise take the
// name first: "flow.in.src.mac" would become "flow.out.src.mac" and not "flow.out.dst.mac".
struct Reversal {
  std::string_view Prefix;
  std::string_view Opposite;  // empty for a field that the other direction does not have
};

// The first that matches decides.
constexpr Reversal kReversals[] = {
    {"flow.src.", "flow.dst."},
    {"flow.dst.", "flow.src."},
    {"flow.next_hop.", ""},
    {"flow.in.packets", ""},
    {"flow.in.bytes", ""},
    {"flow.out.packets", ""},
    {"flow.out.bytes", ""},
    {"flow.in.src.", "flow.out.dst."},
    {"flow.in.dst.", "flow.out.src."},
    {"flow.out.src.", "flow.in.dst."},
    {"flow.out.dst.", "flow.in.src."},
    {"flow.in.", "flow.out."},
    {"flow.out.", "flow.in."},
};

std::optional<std::string> OppositeName(std::string_view name) {
  for (const auto& [prefix, opposite] : kReversals) {
    if (!name.starts_with(prefix)) continue;
    if (opposite.empty()) return {};
    return fmt::format("{}{}", opposite, name.substr(prefix.size()));
  }
  return std::string(name);
}

// Each thread works a name out once, because interning takes a lock.
std::optional<FieldName> OppositeName(FieldName name) {
  struct Known {
    bool Ready = false;
    std::optional<FieldName> Opposite;
  };
  thread_local std::vector<Known> byId;
  if (name.Id() >= byId.size()) byId.resize(name.Id() + 1);
  Known& known = byId[name.Id()];
  // Ready is set even when the field has no opposite, so a dropped name is not worked out again
  // either.
  if (!std::exchange(known.Ready, true)) {
    if (const auto text = OppositeName(name.Text())) known.Opposite = FieldName::Intern(*text);
  }
  return known.Opposite;
}

Value OppositeValue(FieldName name, const Value& value) {
  const auto text = value.AsText();
  if (name == "flow.isServer"_field) {
    return text == "source" ? "destination" : text == "destination" ? "source" : "";
  }
  if (name == "flow.biflow.direction.name"_field) {
    if (text == "Initiator") return "Reverse Initiator";
    if (text == "Reverse Initiator") return "Initiator";
    return text == "Perimeter" ? "Perimeter" : "Arbitrary";
  }
  return value;
}

}  // namespace

Value Record::UnknownName(uint64_t code) { return fmt::format("unknown ({})", code); }

Record Record::Clone() const {
  Record clone(Type, App);
  clone.Fields = Fields;
  clone.RevFields = RevFields;
  clone.Raw = Raw;
  return clone;
}

std::optional<Record> Record::GetBiflow() {
  if (!IsBiDirectional()) return {};
  // Set before the copy below, so that the reverse record gets the mark as well.
  Fields.Set("flow.isBiflow"_field, true);

  Record reverse(Type);
  reverse.Fields.Reserve(Fields.Size() + RevFields.Size());
  for (const auto& [name, value] : Fields.Interned()) {
    if (const auto opposite = OppositeName(name)) {
      reverse.Fields.Set(*opposite, OppositeValue(name, value));
    }
  }
  for (const auto& [name, value] : Fields.Owned()) {
    if (const auto opposite = OppositeName(name)) reverse.Fields.SetOwned(*opposite, value);
  }
  // Comes last, so that a value from RevFields replaces a swapped one of the same name. Merging a
  // copy leaves this record's RevFields as they were.
  reverse.Fields.Merge(RecordFields(RevFields));
  return reverse;
}

void Record::Reset() {
  Type = RecordType::Unknown;
  App = base::AppType::None;
  Fields.Clear();
  RevFields.Clear();
}

DecodedRecord CopyDecodedRecord(const DecodedRecord& decoded) {
  DecodedRecord copy{decoded.Record.Clone(), decoded.IEs};
  // App tells the type of Raw, so the two are cleared together.
  copy.Record.App = base::AppType::None;
  copy.Record.Raw = nullptr;
  return copy;
}

}  // namespace marrowgate::jzdata
