#pragma once

#include <set>
#include <string>
#include <string_view>

#include "base/error.h"
#include "enrich/ipdb/attrs.h"

// The file form of the intelligence database: the message `IpDb` of grisolet/tree.proto.
namespace marrowgate::ipdb {

struct EncodeOptions {
  /// Left out of the tries, though not out of the attribute store.
  std::set<DataType> ExcludeTypeConfig;
};

std::string Encode(const IntelligenceDB& db, const EncodeOptions& options = {});
Result<IntelligenceDB> Decode(std::string_view bytes);

}  // namespace marrowgate::ipdb
