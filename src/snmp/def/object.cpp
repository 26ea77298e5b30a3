/*
 * Checks a single object and picks the OIDs of its special columns out of its attributes.
 */
#include "snmp/def/object.h"

#include "base/text.h"
#include "snmp/def/codec.h"
#include "snmp/def/schema.h"

namespace marrowgate::def {

Result<> Object::Validate() const {
  RETURN_IF_ERROR(CheckSchema(ToJson(*this), "schemas/object.json"));
  // This rule ties a value to a key elsewhere in the same object, so it is tested apart from the
  // schema.
  if (!Attributes.contains(DiscoveryAttribute)) {
    return Fail("discovery_attribute {} not found in attributes", base::Quote(DiscoveryAttribute));
  }
  return {};
}

Result<std::string> Object::GetDiscoveryOid() const {
  const auto found = Attributes.find(DiscoveryAttribute);
  if (found == Attributes.end()) {
    return Fail("discovery attribute not present for object {}", base::Quote(ObjectName));
  }
  return found->second.Oid;
}

std::vector<std::string> Object::GetOverrideOids() const {
  std::vector<std::string> oids;
  for (const auto& [key, attribute] : Attributes) {
    // An override that names only an object or only an attribute does not count.
    if (attribute.Overrides.IsSet()) oids.push_back(attribute.Oid);
  }
  return oids;
}

}  // namespace marrowgate::def
