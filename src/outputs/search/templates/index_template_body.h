#pragma once

#include <span>
#include <string_view>

#include "outputs/search/templates/index_template.h"

namespace marrowgate::templates {

/// One key of an index's order on disk, under its name in either schema.
struct SortRow {
  std::string_view NorixField;
  std::string_view EcsField;
  std::string_view Order = "asc";
};

struct IndexKind {
  jzdata::RecordType Type;
  base::AppType App;
  ComponentSet Components;
  std::string_view RoutingPath = "";   ///< empty for a kind that is never a time series
  std::span<const SortRow> Sort = {};  ///< used under storage optimisation, outside time series
};

IndexTemplate BuildIndexTemplate(const IndexKind& kind, const IndexTemplateParams& params);

}  // namespace marrowgate::templates
