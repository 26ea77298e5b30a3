#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/error.h"
#include "conf/export.h"

namespace marrowgate::shell {

struct SupportBundlerFlags {
  Result<> Validate() const;

  bool SupportEnable = false;
  std::string OutputPath;
  std::string LogsDirPath;
  std::string ConfigDirPath;
  int64_t MetricsTimes = 0;
  int64_t MetricsInterval = 0;  ///< milliseconds
  std::string IntegrationArtifacts;
  std::string MiscArtifactPaths;
};

struct Flags {
  bool VersionMode = false;
  std::string YAMLConfPath;
  SupportBundlerFlags SupportFlags;
  conf::UndoExport Undo;  ///< empty if no file was exported
};

/// Reads the arguments after the program's name, and exports the entries of the configuration file
/// that they name into the environment. It must therefore run before any thread is started.
Result<Flags> HandleFlags(base::AppName app, std::span<const std::string_view> arguments);

}  // namespace marrowgate::shell
