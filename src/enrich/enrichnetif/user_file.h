/*
 * Holds the parsed contents of a file in memory and refreshes them in the background. Open parses
 * the file once on the caller's thread, so a bad file fails Open itself, and then hands the same
 * Load to a reload thread. Readers take the current version through Current, whatever the reload
 * thread is doing.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/files.h"
#include "base/guarded.h"
#include "enrich/enrichnetif/options.h"
#include "enrich/reload.h"

namespace marrowgate::enrichnetif {

/// The data of the last version of a file that loaded.
template <typename Data>
class UserFile {
 public:
  using Parse = std::function<Result<Data>(const std::string& path, std::string_view text)>;

  /// Loads the file, if the options name one, and then again on a timer.
  Result<> Open(const logger::Logger& log, const FileOptions& options, std::string_view refreshing,
                Parse parse) {
    if (!options.Enabled || options.Path.empty()) return {};
    ASSIGN_OR_RETURN(const std::string path, base::AbsolutePath(options.Path));
    RETURN_IF_ERROR(Load(path, parse));
    // The callback outlives this call, so it copies path and parse and turns the view into a
    // string. It also holds `this`, so the object must stay where it is.
    reloader_ =
        enrich::ReloadEvery(options.RefreshRate, [=, this, refreshing = std::string(refreshing)] {
          log.Debug(refreshing, {{"file", path}});
          // Load publishes only after a successful parse, so a failed reload leaves the earlier
          // data in place.
          if (const Result<> loaded = Load(path, parse); !loaded) {
            log.Error("failed to reload file", {{"file", path}, {"error", loaded.error()}});
          }
        });
    if (reloader_.joinable()) log.Info("started");
    return {};
  }

  std::shared_ptr<const Data> Current() const { return data_.Load(); }

 private:
  Result<> Load(const std::string& path, const Parse& parse) {
    ASSIGN_OR_RETURN(const std::string text, base::ReadFile(path));
    ASSIGN_OR_RETURN(Data data, parse(path, text));
    data_.Store(std::make_shared<const Data>(std::move(data)));
    return {};
  }

  base::Published<Data> data_;
  // Declared after data_ so that it is destroyed first: the jthread stops and joins while data_
  // still exists.
  std::jthread reloader_;
};

}  // namespace marrowgate::enrichnetif
