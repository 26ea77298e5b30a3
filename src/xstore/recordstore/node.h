#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "xstore/recordstore/cache.h"
#include "xstore/recordstore/store_file.h"

namespace marrowgate::recordstore {

/// What a look at a node's file found. A file that is gone or no longer loads has `Failed`.
enum class FileStatus : uint8_t { Unchanged, Reloaded, Failed };

/// One file and its records. Reads may come from any thread; the register orders all other calls.
template <StoreValue T>
class Node {
 public:
  explicit Node(std::unique_ptr<StoreFile> file) : file_(std::move(file)) {}

  const std::string& Path() const { return file_->GetOpts().FSPath; }
  const Cache<T>& Records() const { return cache_; }

  bool Running() const { return running_; }
  /// Returns whether it was running before.
  bool SetRunning(bool running) { return running_.exchange(running); }

  Result<> Initialize() {
    RETURN_IF_ERROR(file_->Prepare());
    return Load(FileVersion::Of(Path()).value_or(FileVersion()));
  }

  FileStatus Check() {
    const Result<FileVersion> version = FileVersion::Of(Path());
    if (!version) {
      const bool gone = version.error().Is(std::errc::no_such_file_or_directory);
      return gone ? FileStatus::Failed : FileStatus::Unchanged;
    }
    if (*version == loaded_) return FileStatus::Unchanged;
    return Load(*version) ? FileStatus::Reloaded : FileStatus::Failed;
  }

  /// Returns whether a key was added or removed. The file then counts as changed, because an
  /// outside edit right after the write could not be told from the write itself.
  Result<bool> Write(const StoreWrite<T>& write) {
    if (const auto version = FileVersion::Of(Path()); version && *version != loaded_)
      RETURN_IF_ERROR(Load(*version));  // or the write would erase what others changed

    NodeState<T> records = *cache_.ReadState();
    const bool keysChanged = write.Opts.Delete || !records.contains(write.Key);
    records[write.Key] = write.Value;
    if (write.Opts.Delete) records.erase(write.Key);
    RETURN_IF_ERROR(file_->Write({
        .Key = write.Key,
        .Delete = write.Opts.Delete,
        .Record = [&](StoreFormat format) { return Marshal(write.Value, format); },
        .WholeFile = [&](StoreFormat format) { return Marshal(records, format); },
    }));
    cache_.Reload(std::move(records));
    return keysChanged;
  }

 private:
  // The version is taken before the content, so that a change in between is seen again.
  Result<> Load(const FileVersion& version) {
    return file_->Load([&](const base::Yaml& document) -> Result<> {
      ASSIGN_OR_RETURN(const auto entries, document.AsMapping());
      NodeState<T> records;
      for (const auto& [key, value] : entries) {
        Record<T>& record = records[key.Text()];
        if (value.IsNull()) continue;
        ASSIGN_OR_RETURN(T decoded, T::Unmarshal(value, file_->GetOpts().Format), "record {}",
                         base::Quote(key.Text()));
        record = std::make_shared<const T>(std::move(decoded));
      }
      cache_.Reload(std::move(records));
      loaded_ = version;
      return {};
    });
  }

  static Result<base::Yaml> Marshal(const Record<T>& record, StoreFormat format) {
    return record ? record->Marshal(format) : base::Yaml();
  }

  static Result<base::Yaml> Marshal(const NodeState<T>& records, StoreFormat format) {
    std::vector<base::YamlEntry> entries;
    for (const auto& [key, record] : records) {
      ASSIGN_OR_RETURN(base::Yaml value, Marshal(record, format));
      entries.push_back({base::Yaml::FromText(key), std::move(value)});
    }
    return base::Yaml::FromEntries(std::move(entries));
  }

  const std::unique_ptr<StoreFile> file_;
  Cache<T> cache_;
  FileVersion loaded_;
  std::atomic<bool> running_ = false;
};

}  // namespace marrowgate::recordstore
