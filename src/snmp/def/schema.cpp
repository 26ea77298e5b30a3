/*
 * Checks the JSON form of an entity against one of the embedded schemas with valijson. The first
 * call compiles all the schemas, and later calls only look theirs up by the end of its path.
 * Before validation the numbers are made signed to suit the library, and after a failure its first
 * error is turned into a path and a description. AddressFormat adds the address checks that the
 * schemas ask for with "format".
 */
#include "snmp/def/schema.h"

#include <list>
#include <span>

#include <valijson/adapters/boost_json_adapter.hpp>
#include <valijson/constraint_builder.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include "base/embedded_file.h"
#include "base/ip_address.h"
#include "base/json.h"

namespace marrowgate::def {

std::span<const base::EmbeddedFile> SchemaFiles();

namespace {

using valijson::adapters::Adapter;
using valijson::adapters::BoostJsonAdapter;

/// The formats "ipv4" and "ipv6", which the library takes for mere annotations.
class AddressFormat final : public valijson::constraints::PolyConstraint {
 public:
  explicit AddressFormat(bool v4) : v4_(v4) {}

  bool validate(const Adapter& target, const std::vector<std::string>& context,
                valijson::ValidationResults* results) const override {
    const auto address = base::IPAddress::Parse(target.asString());
    if (address && address->Is4() == v4_) return true;
    // The message names both kinds whichever was asked for, and leaves the address itself out. A
    // caller that wants no messages passes null.
    if (results) results->pushError(context, "Expected an IPv4 or IPv6 address.");
    return false;
  }

 private:
  // valijson copies a constraint by reserving sizeOf() bytes and having it construct itself there,
  // so both methods must speak of this very class.
  Constraint* cloneInto(void* place) const override { return new (place) AddressFormat(*this); }
  size_t sizeOf() const override { return sizeof *this; }

  bool v4_;
};

struct AddressFormatBuilder final : valijson::ConstraintBuilder {
  valijson::constraints::Constraint* make(const Adapter& format) const override {
    // Any format other than "ipv4" is checked as IPv6, so the schemas can use "format" for these
    // two only.
    return new AddressFormat(format.asString() == "ipv4");
  }
};

struct CompiledSchema {
  explicit CompiledSchema(const base::EmbeddedFile& file) : Path(file.Name) {
    valijson::SchemaParser parser;
    parser.addConstraintBuilder("format", new AddressFormatBuilder);  // the parser owns it
    parser.populateSchema(BoostJsonAdapter(base::ParseJson(file.Content).value()), Schema);
  }

  std::string_view Path;
  valijson::Schema Schema;
};

const valijson::Schema* FindSchema(std::string_view name) {
  // Built once, on the first call. A list constructs its elements in place and never moves them,
  // so the returned pointers stay valid. Both calls of SchemaFiles must give the same array.
  static const std::list<CompiledSchema> kSchemas(SchemaFiles().begin(), SchemaFiles().end());
  for (const CompiledSchema& compiled : kSchemas) {
    if (compiled.Path.ends_with(name)) return &compiled.Schema;
  }
  return nullptr;
}

/// The library takes only signed numbers for integers. No rule tells the largest ones apart.
void MakeSigned(boost::json::value& value) {
  if (auto* object = value.if_object()) {
    for (auto& member : *object) MakeSigned(member.value());
  } else if (auto* array = value.if_array()) {
    for (auto& item : *array) MakeSigned(item);
  } else if (value.is_uint64()) {
    // 3000 keeps its value and only changes type, while 18446744073709551615 becomes
    // 9223372036854775807.
    value = static_cast<int64_t>(std::min<uint64_t>(value.get_uint64(), INT64_MAX));
  }
}

/// The library's steps, "<root>", "[attributes]" and "[ifDescr]", become "/attributes/ifDescr".
std::string Location(const std::vector<std::string>& context) {
  std::string pointer;
  // Skips "<root>", so the context must hold at least that step. An error at the root itself
  // leaves the pointer empty and is shown as "/".
  for (const std::string& step : std::span(context).subspan(1)) {
    pointer += "/" + step.substr(1, step.size() - 2);
  }
  return pointer.empty() ? "/" : pointer;
}

}  // namespace

Result<> CheckSchema(boost::json::value entity, std::string_view schemaName) {
  const valijson::Schema* schema = FindSchema(schemaName);
  if (!schema) return Fail("failed to read schema: there is no {}", schemaName);

  // The entity was passed by value, so the caller's numbers stay as they were.
  MakeSigned(entity);
  valijson::ValidationResults results;
  if (valijson::Validator().validate(*schema, BoostJsonAdapter(entity), &results)) return {};
  // The first is the innermost. Those after it mostly say that what encloses it failed too.
  const auto& first = *results.begin();
  return Fail("at '{}': {}", Location(first.context), first.description);
}

}  // namespace marrowgate::def
