#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "outputs/search/templates/component_sets.h"
#include "outputs/search/templates/index_name.h"

namespace marrowgate::templates {

/// What is stored on the server under a name.
struct Template {
  std::string Name;
  std::string Body;  ///< JSON
};

struct IndexTemplate : Template {
  ComponentSet ComposedOf;
  std::string WriteAlias;  ///< empty unless its indices roll over behind an alias
};

/// How an engine's templates tie an index to its lifecycle.
enum class Lifecycle : uint8_t {
  Ilm,  ///< they name the policy and the alias
  Ism,  ///< they name the alias; the policy finds its indices by pattern
};

struct IndexTemplateParams {
  templates::Naming Naming;
  int64_t Shards = 0;
  int64_t Replicas = 0;
  std::string RefreshInterval;
  std::string Codec;
  std::string PipelineDefault;
  std::string PipelineFinal;
  templates::Lifecycle Lifecycle = Lifecycle::Ilm;
  std::string PolicyID;
  bool AllowAutoCreate = false;
  bool TSDSEnable = false;
  bool StorageOptimizationEnable = false;
  bool SyntheticSourceEnable = false;
};

/// One for each kind of index that the inputs fill. `allowed` narrows only those of the flow input.
std::vector<IndexTemplate> MakeIndexTemplates(const jzdata::AllowedRecordTypes& allowed,
                                              std::span<const base::AppType> inputs,
                                              const IndexTemplateParams& params);

}  // namespace marrowgate::templates
