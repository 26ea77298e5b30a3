/*
 * Turns a YAML mapping into a table with one set of attributes for each key, and fails as a whole
 * at the first record that does not read.
 */
#include "enrich/enrichapp/user_def_attributes.h"

namespace marrowgate::enrichapp {
namespace {

Result<enrich::Attributes> ReadApplication(const base::Yaml& record) {
  RETURN_IF_ERROR(record.AsMapping());
  enrich::Attributes attributes;
  for (const jzdata::FieldName name : {"name"_field, "category"_field, "subcategory"_field}) {
    ASSIGN_OR_RETURN(const std::string text, record[name.Text()].AsText());
    // An empty text leaves the name unset instead of storing an empty value.
    if (!text.empty()) attributes.Set(name, text);
  }
  ASSIGN_OR_RETURN(const auto metadata, record["metadata"].AsMapping());
  // Runs last, because a later Set replaces what the three fixed names put in.
  for (const auto& [name, value] : metadata) {
    attributes.Set(jzdata::FieldName::Intern(name.Text()), enrich::ValueFromYaml(value));
  }
  return attributes;
}

}  // namespace

Result<Applications> ReadApplications(const base::Yaml& mapping) {
  ASSIGN_OR_RETURN(const auto records, mapping.AsMapping());
  Applications applications;
  for (const auto& [key, record] : records) {
    ASSIGN_OR_RETURN(applications[key.Text()], ReadApplication(record));
  }
  return applications;
}

}  // namespace marrowgate::enrichapp
