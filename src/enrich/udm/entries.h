#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "enrich/ipdb/db.h"
#include "enrich/udm/enricher.h"

namespace marrowgate::udm {

/// One version of the store's contents. Copies share the records, which nobody changes.
class Entries {
 public:
  Result<> Insert(const std::string& key, const UDM& udm);
  Result<> Delete(const std::string& key);
  Result<> Replace(const std::string& key, const UDM& udm);

  Result<UDM> Get(std::string_view key) const;
  Result<UDMs> List(std::string_view ip) const;
  UDMs ListAll() const { return RecordsOf(db_.GetAttrs()); }
  size_t Count() const { return db_.KeyCount(); }

  Result<enrich::Attributes> Enrich(std::string_view ip) const;

 private:
  enum class KeyKind : uint8_t { Address, Range, Network };

  /// The lowest is the most specific. The number is one less than that of the addresses covered.
  using Rank = std::pair<KeyKind, base::Uint128>;

  struct UdmAttr {
    bool operator==(const UdmAttr&) const = default;

    std::shared_ptr<const UDM> Record;
    Rank Order;
  };

  using Attrs = ipdb::DB<UdmAttr>::Attrs;

  static Result<Rank> RankOf(std::string_view key);
  static UDMs RecordsOf(const Attrs& attrs);
  Result<Attrs> Query(std::string_view ip) const;

  ipdb::DB<UdmAttr> db_;
};

/// The failure, with the cause `kInvalidArgument`.
Failure Invalid(const Failure& failure);

}  // namespace marrowgate::udm
