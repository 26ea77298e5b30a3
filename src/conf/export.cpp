#include "conf/export.h"

#include <cstdlib>

namespace marrowgate::conf {

Result<> ExportToEnvironment(const base::Yaml& document, EmptyVariable empty) {
  ASSIGN_OR_RETURN(const auto entries, document.AsMapping());
  for (const base::YamlEntry& entry : entries) RETURN_IF_ERROR(entry.Value.AsText());
  for (const auto& [name, value] : entries) {
    const char* present = std::getenv(name.Text().c_str());
    if (!present || (!*present && empty == EmptyVariable::Replace))
      setenv(name.Text().c_str(), value.Text().c_str(), 1);
  }
  return {};
}

}  // namespace marrowgate::conf
