#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/app.h"
#include "jzdata/record_type.h"

/// What the search outputs put on a server. All names share one grammar, so that a template's
/// pattern covers every index, alias and data stream of its records:
///
///   marrowgate-<label>[_<application>]-<schema>-<version>[-<suffix>][-<period>]
namespace marrowgate::templates {

inline constexpr std::string_view kTemplateNamePrefix = "marrowgate";

enum class SchemaType : uint8_t { Norix, Ecs };

constexpr std::string_view String(SchemaType schema) {
  return schema == SchemaType::Ecs ? "ecs" : "norix";
}

constexpr std::string_view IndexTemplateVersion(SchemaType schema) {
  return schema == SchemaType::Ecs ? "8.0-2.5" : "2.5";
}

enum class IndexPeriod : uint8_t { None, Daily, Weekly, Monthly, Rollover };

/// "ilm" is another word for "rollover".
IndexPeriod ParseIndexPeriod(std::string_view text);

/// What all the names of one output have in common.
struct Naming {
  SchemaType Schema = SchemaType::Norix;
  IndexPeriod Period = IndexPeriod::Rollover;
  std::string Suffix;
};

/// The application is part of a telemetry name only.
std::string BuildBaseIndexName(const Naming& naming, jzdata::RecordType type, base::AppType app);

/// `seconds` since 1970 are read in UTC, and those beyond the year 9999 as its last.
std::string AppendIndexPeriod(std::string_view name, IndexPeriod period, uint64_t seconds);

inline std::string RolloverAlias(std::string_view baseName) {
  return AppendIndexPeriod(baseName, IndexPeriod::Rollover, 0);
}

/// Of a time-series data stream, and of its template.
inline std::string TsdsName(std::string_view baseName) { return std::string(baseName) + "-tsds"; }

}  // namespace marrowgate::templates
