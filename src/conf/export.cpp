/*
 * Copies a flat YAML mapping into the process environment and returns a function that removes what
 * was added.
 */
#include "conf/export.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace marrowgate::conf {

Result<UndoExport> ExportToEnvironment(const base::Yaml& document, EmptyVariable empty) {
  ASSIGN_OR_RETURN(const auto entries, document.AsMapping());
  // Every value is checked before the first setenv, so a nested one cannot leave half of the
  // entries exported.
  for (const base::YamlEntry& entry : entries) RETURN_IF_ERROR(entry.Value.AsText());
  std::vector<std::string> exported;
  for (const auto& [name, value] : entries) {
    const char* present = std::getenv(name.Text().c_str());
    if (present && (*present || empty == EmptyVariable::Keep)) continue;
    setenv(name.Text().c_str(), value.Text().c_str(), 1);
    exported.push_back(name.Text());
  }
  // The list is captured by value, since the function outlives this call.
  return [exported] {
    for (const std::string& name : exported) unsetenv(name.c_str());
  };
}

}  // namespace marrowgate::conf
