#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/embedded_file.h"
#include "base/error.h"
#include "outputs/search/templates/index_template.h"

namespace marrowgate::templates {

using ComponentTemplate = Template;

/// The bodies under json/.
std::span<const base::EmbeddedFile> TemplateFiles();

/// "flow-ecs-client-8.0-tsds" has its body in "json/flow/ecs_client_tsds.json".
std::string BodyPath(std::string_view row);

/// Every component that one of `indexTemplates` names, once. `generatedBody` is that of
/// `kGeneratedRow`. A row without a file is an error.
Result<std::vector<ComponentTemplate>> GenerateComponentTemplates(
    std::span<const IndexTemplate> indexTemplates, std::string_view generatedBody);

}  // namespace marrowgate::templates
