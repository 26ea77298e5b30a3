#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "xstore/recordstore/cache.h"
#include "xstore/recordstore/store_file.h"

namespace marrowgate::recordstore {

/// One file and its records. Reads may come from any thread; the register orders all other calls.
template <StoreValue T>
class Node {
 public:
  explicit Node(std::unique_ptr<StoreFile> file) : file_(std::move(file)) {}

  const std::string& Path() const { return file_->GetOpts().FSPath; }
  NodeStatus Status() const { return status_; }
  NodeState<T> State() const { return *cache_.ReadState(); }
  NodeReader<T> NewReader() const { return NodeReader<T>(cache_); }

  std::vector<KeyId> Index() const {
    const auto records = cache_.ReadState();
    std::vector<KeyId> index;
    for (const auto& [key, record] : *records)
      index.push_back({key, record ? std::optional<std::string>(record->Id()) : std::nullopt});
    return index;
  }

  Result<> Initialize() {
    RETURN_IF_ERROR(file_->Prepare());
    return Load(FileVersion::Of(Path()).value_or(FileVersion()));
  }

  Result<> Start() {
    if (!loaded_) {
      if (IsSops()) return Fail("sopsNode Start error: store not initialized");
      return Fail("defaultNode not initialized");
    }
    status_ = NodeStatus::NodeRunning;
    return {};
  }

  Result<> Stop() {
    if (status_.exchange(NodeStatus::NodeStopped) != NodeStatus::NodeStopped) return {};
    return Fail("{}: store not started", IsSops() ? "sopsNode Stop error" : "defaultNode Stop");
  }

  /// Reloads the file if it changed. Returns whether it did, or the node has failed.
  bool Check() {
    const Result<FileVersion> version = FileVersion::Of(Path());
    if (version ? *version == loaded_ : !version.error().Is(std::errc::no_such_file_or_directory))
      return false;
    if (!version || !Load(*version)) status_ = NodeStatus::NodeFailed;
    return true;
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
    write.Opts.Delete ? cache_.Reload(std::move(records)) : cache_.Update(write.Key, write.Value);
    return keysChanged;
  }

 private:
  bool IsSops() const { return file_->GetOpts().Type == StoreType::Sops; }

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
  std::optional<FileVersion> loaded_;
  std::atomic<NodeStatus> status_ = NodeStatus::NodeStopped;
};

}  // namespace marrowgate::recordstore
