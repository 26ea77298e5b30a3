#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/guarded.h"
#include "enrich/udm/udm.h"
#include "logger/logger.h"

namespace marrowgate::udm {

struct Opts {
  bool Enable = false;
  std::string File;
  base::Duration RefreshInterval{};
};

/// The causes with which the operations on entries fail.
inline constexpr std::errc kNotFound = std::errc::no_such_file_or_directory;
inline constexpr std::errc kInvalidArgument = std::errc::invalid_argument;

/// By the key as it is written in the file.
using UDMs = std::map<std::string, UDM>;

class Entries;

/// The user's metadata of addresses. Any thread may use it, and no lookup waits for the file.
class Enricher {
 public:
  Enricher(const logger::Logger& log, Opts opts);

  /// Loads the file, if enabled.
  Result<> Initialize();

  /// Starts the periodic reload.
  void Run();

  /// What all entries that cover an address say of it, each field as a map from context to value.
  /// Addresses come before ranges and those before networks, and then the smaller.
  Result<enrich::Attributes> Enrich(std::string_view ip) const;

  Result<UDM> Get(std::string_view key) const;
  /// The entries that cover an address or network.
  Result<UDMs> List(std::string_view ip) const;
  UDMs ListAll() const;
  size_t Count() const;

  // Each of these rewrites the file, and takes effect either wholly or not at all.

  Result<> Insert(const std::string& key, const UDM& udm) { return InsertBulk({{key, udm}}); }
  Result<> InsertBulk(const UDMs& udms);
  Result<> Update(const std::string& key, const UDM& udm) { return UpdateBulk({{key, udm}}); }
  Result<> UpdateBulk(const UDMs& udms);
  /// These give the entries as they are afterwards.
  Result<UDM> UpdateFields(const std::string& key, const UDM& udm,
                           std::span<const std::string> fields);
  Result<UDMs> UpdateFieldsBulk(const UDMs& udms, std::span<const std::string> fields);
  Result<> Delete(const std::string& key);

 private:
  Result<> Load();
  Result<> Change(const std::function<Result<>(Entries&)>& change);
  Result<> WriteYaml(const UDMs& udms) const;

  const logger::Logger log_;
  const Opts opts_;
  std::mutex fileMutex_;  // keeps the file and `entries_` in step
  base::Published<Entries> entries_;
  std::jthread reloader_;
};

}  // namespace marrowgate::udm
