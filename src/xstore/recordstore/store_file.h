#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/yaml.h"
#include "xstore/key_store.h"
#include "xstore/recordstore/contracts.h"

namespace marrowgate::recordstore {

/// Differs after every change to a file.
struct FileVersion {
  static Result<FileVersion> Of(const std::string& path);
  bool operator==(const FileVersion&) const = default;

  // The kernel stamps files in steps of some milliseconds, so the time alone misses quick edits.
  int64_t Seconds = 0;
  int64_t Nanoseconds = 0;
  int64_t Size = 0;
  uint64_t Inode = 0;
};

/// One write, in both of the ways in which a file may want it.
struct Change {
  std::string Key;
  bool Delete = false;
  std::function<Result<base::Yaml>(StoreFormat)> Record;
  std::function<Result<base::Yaml>(StoreFormat)> WholeFile;
};

/// How a node's file is read and written. Calls must not overlap.
class StoreFile {
 public:
  using Decode = std::function<Result<>(const base::Yaml&)>;

  /// `opts.FSPath` is the file. `keys` is null without encryption.
  StoreFile(Opts opts, std::shared_ptr<xstore::KeyStore> keys)
      : opts_(std::move(opts)), keys_(std::move(keys)) {}
  virtual ~StoreFile() = default;

  const Opts& GetOpts() const { return opts_; }

  /// Checks that the file is there, and encrypts it if it is plain and the options ask for that.
  virtual Result<> Prepare() = 0;
  virtual Result<> Load(const Decode& decode) const = 0;
  virtual Result<> Write(const Change& change) = 0;

 protected:
  const Opts opts_;
  const std::shared_ptr<xstore::KeyStore> keys_;
};

/// Plain or age-encrypted, and rewritten as a whole.
std::unique_ptr<StoreFile> NewDefaultFile(Opts opts, std::shared_ptr<xstore::KeyStore> keys);

/// Decrypted here, but changed by the sops tool, one key at a time.
std::unique_ptr<StoreFile> NewSopsFile(Opts opts, std::shared_ptr<xstore::KeyStore> keys);

enum class PathKind : uint8_t { Unreadable, Absent, File, Directory };

/// Follows links. All that is no directory counts as a file.
PathKind PathType(const std::string& path);

/// The files below `root` that end in the format's extension or in ".yml", in lexical order. No
/// link is entered, not even `root`.
Result<std::vector<std::string>> FindDirFiles(const std::string& root, StoreFormat format);

/// The one file that `FSPath` names, or the store files of that directory.
Result<std::vector<std::string>> FindStoreFiles(const Opts& opts);

}  // namespace marrowgate::recordstore
