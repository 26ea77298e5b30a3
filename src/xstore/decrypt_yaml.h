#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/error.h"
#include "base/yaml.h"
#include "xstore/enums.h"
#include "xstore/key_store.h"

// YAML files that map names to records, encrypted or plain. No file is changed.
namespace marrowgate::xstore {

template <typename T>
using NamedRecords = std::map<std::string, T, std::less<>>;

template <typename T>
using DecodeRecord = std::function<Result<T>(const base::Yaml&)>;

/// Is handed each name and its record, in the order of the files.
using RecordVisitor = std::function<Result<>(const std::string&, const base::Yaml&)>;

Result<> VisitYamlFile(const std::string& path, StoreType type, const KeyOpts& opts,
                       const RecordVisitor& visit);
Result<> VisitYamlDirectory(const std::string& directory, StoreType type, const KeyOpts& opts,
                            const RecordVisitor& visit);

namespace detail {
template <typename T>
RecordVisitor Collect(NamedRecords<T>& records, const DecodeRecord<T>& decode) {
  return [&](const std::string& name, const base::Yaml& node) -> Result<> {
    ASSIGN_OR_RETURN(T record, decode(node));
    records.insert_or_assign(name, std::move(record));
    return {};
  };
}
}  // namespace detail

template <typename T>
Result<NamedRecords<T>> DecryptYamlFile(const std::string& path, StoreType type,
                                        const KeyOpts& opts, const DecodeRecord<T>& decode) {
  NamedRecords<T> records;
  RETURN_IF_ERROR(VisitYamlFile(path, type, opts, detail::Collect(records, decode)));
  return records;
}

/// Every .yml and .yaml file below the directory. Of records with one name the last wins.
template <typename T>
Result<NamedRecords<T>> DecryptYamlDirectory(const std::string& directory, StoreType type,
                                             const KeyOpts& opts, const DecodeRecord<T>& decode) {
  NamedRecords<T> records;
  RETURN_IF_ERROR(VisitYamlDirectory(directory, type, opts, detail::Collect(records, decode)));
  return records;
}

}  // namespace marrowgate::xstore
