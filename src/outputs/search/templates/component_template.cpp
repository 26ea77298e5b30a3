/*
 * Finds the body of every component that the index templates name. A row is turned into a path by
 * BodyPath and looked up among the embedded files; only the generated SNMP row gets its body from
 * the caller. The first row without a file ends the work with an error, so a partial list is never
 * returned.
 */
#include "outputs/search/templates/component_template.h"

#include <algorithm>
#include <set>

#include "base/text.h"

namespace marrowgate::templates {
namespace {

Result<std::string_view> CarriedBody(std::string_view row) {
  const std::string path = BodyPath(row);
  const std::span<const base::EmbeddedFile> files = TemplateFiles();
  const auto file = std::ranges::find(files, path, &base::EmbeddedFile::Name);
  if (file == files.end())
    return Fail("component template '{}' has no body {}", ComponentName(row), path);
  return file->Content;
}

}  // namespace

std::string BodyPath(std::string_view row) {
  // Has no word between folder and version, so the rule below would give "json/tsds/.json".
  if (row == kTsdsRow) return "json/tsds/tsds.json";
  std::vector<std::string_view> words = base::Split(row, '-');
  const std::string_view folder = words.front();
  // Only the version goes, and a closing "tsds" stays: "metric-prometheus-2.5-tsds" becomes
  // "json/metric/prometheus_tsds.json".
  words.erase(words.end() - (words.back() == "tsds" ? 2 : 1));  // the version
  return fmt::format("json/{}/{}.json", folder, base::Join(std::span(words).subspan(1), "_"));
}

Result<std::vector<ComponentTemplate>> GenerateComponentTemplates(
    std::span<const IndexTemplate> indexTemplates, std::string_view generatedBody) {
  std::vector<ComponentTemplate> components;
  // Holds views of the rows, which stay valid because the index templates are not changed here.
  std::set<std::string_view> taken;
  for (const IndexTemplate& indexTemplate : indexTemplates) {
    for (const std::string& row : indexTemplate.ComposedOf) {
      // Index templates share rows such as "tsds-2.5". The first one to name a row decides its
      // place in the result.
      if (!taken.insert(row).second) continue;
      ASSIGN_OR_RETURN(const std::string_view body,
                       row == kGeneratedRow ? generatedBody : CarriedBody(row));
      components.push_back({ComponentName(row), std::string(body)});
    }
  }
  return components;
}

}  // namespace marrowgate::templates
