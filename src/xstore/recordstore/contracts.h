#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/yaml.h"
#include "xstore/enums.h"
#include "xstore/key_store.h"

/// Keyed records in one JSON or YAML file, or in all such files of a directory tree. Each file is
/// plain, age-encrypted or a SOPS document.
namespace marrowgate::recordstore {

using xstore::StoreEncryption;
using xstore::StoreFormat;
using xstore::StoreType;

/// A kind of record. `Id` names a record across all files; both formats pass as a YAML tree.
template <typename T>
concept StoreValue = requires(const T& record, const base::Yaml& node, StoreFormat format) {
  { record.Id() } -> std::convertible_to<std::string>;
  { record.Marshal(format) } -> std::same_as<Result<base::Yaml>>;
  { T::Unmarshal(node, format) } -> std::same_as<Result<T>>;
};

/// Every reader shares the one record. It is null for a key that has no value.
template <typename T>
using Record = std::shared_ptr<const T>;

/// The records of one file by key, and those of all files by path.
template <typename T>
using NodeState = std::map<std::string, Record<T>, std::less<>>;
template <typename T>
using StoreState = std::map<std::string, NodeState<T>>;

/// A record's key in its file, and its id. A null record has no id.
struct KeyId {
  std::string Key;
  std::optional<std::string> Id;
};

/// A node has failed when its file is gone or no longer loads.
enum class NodeStatus : uint8_t { NodeStopped, NodeRunning, NodeFailed };

struct Opts {
  std::string FSPath;  ///< a file or a directory

  /// With `CreateKeyStore`, files that are still plain are encrypted in place.
  xstore::KeyOpts Keys;

  /// Milliseconds between looks for outside changes. With 0 a file is looked at only after a write
  /// that adds or removes a key; below 0, not even then.
  int64_t ChangeDetectionInterval = 0;

  StoreType Type = StoreType::Default;
  StoreEncryption Encryption = StoreEncryption::None;
  StoreFormat Format = StoreFormat::Invalid;
};

struct ReadOpts {
  std::string FSPath;  ///< if empty, every file that holds the key
};

struct WriteOpts {
  std::string FSPath;  ///< if empty, the one file that holds the key
  bool Delete = false;
};

template <typename T>
struct StoreWrite {
  std::string Key;
  Record<T> Value;
  WriteOpts Opts;
};

/// What could be read of a key, and what went wrong with the rest.
template <typename T>
struct KeyValuesResult {
  std::vector<Record<T>> Values;
  Result<> Status;
};

}  // namespace marrowgate::recordstore
