/*
 * Reads and writes a device as a text document. Marshal goes through ToJson and Unmarshal through
 * a parsed tree and FromYaml, so JSON and YAML share the same keys.
 */
#include "snmp/def/device.h"

#include "base/document.h"
#include "snmp/def/codec.h"

namespace marrowgate::def {

std::string Device::Id() const { return fmt::format("{}:{}", IP, Port); }

Result<std::string> Device::Marshal(std::string_view format) const {
  return base::MarshalDocument(ToJson(*this), format);
}

Result<Device> Device::Unmarshal(std::string_view text, std::string_view format) {
  ASSIGN_OR_RETURN(const base::Yaml document, base::ParseDocument(text, format));
  Device device;
  RETURN_IF_ERROR(FromYaml(document, device));
  return device;
}

}  // namespace marrowgate::def
