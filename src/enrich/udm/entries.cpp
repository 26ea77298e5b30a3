/*
 * Stores user records under address, range or network keys and, for one address, merges the fields
 * of the entries that the database finds for it. Insertion ranks the key once and keeps the rank
 * beside the record; enrichment sorts by that rank and merges from the narrowest entry to the
 * broadest, so the narrower one wins.
 */
#include "enrich/udm/entries.h"

#include "base/ip_range.h"

namespace marrowgate::udm {

// Keeps the message but replaces the cause, so callers see a bad argument whichever layer failed.
Failure Invalid(const Failure& failure) {
  return Fail(Error(failure.value().Message(), std::make_error_code(kInvalidArgument)));
}

Result<Entries::Rank> Entries::RankOf(std::string_view key) {
  if (base::IPAddress::Parse(key)) return Rank{KeyKind::Address, 0};
  if (const auto network = base::IPPrefix::Parse(key)) {
    return Rank{KeyKind::Network, network->Last().Number() - network->Masked().Address.Number()};
  }
  if (const auto range = base::ParseIPRange(key)) {
    // As a range, a whole family would override every network.
    const bool whole = range->Prefixes().front().Length == 0;
    return Rank{whole ? KeyKind::Network : KeyKind::Range,
                range->To().Number() - range->From().Number()};
  }
  return Fail("invalid key '{}': key must be a valid IP address, range, or CIDR", key);
}

Result<> Entries::Insert(const std::string& key, const UDM& udm) {
  if (db_.Get(key)) return Invalid(Fail("udm for {} already exists", key));
  const auto rank = RankOf(key);
  if (!rank) return Invalid(Wrap(rank.error(), "failed to parse udm"));
  const auto inserted = db_.Insert(key, {{key, {std::make_shared<const UDM>(udm), *rank}}});
  if (!inserted) return Invalid(Wrap(inserted.error(), "failed to insert udm for {}", key));
  return {};
}

Result<> Entries::Delete(const std::string& key) {
  RETURN_IF_ERROR(Get(key));
  const auto deleted = db_.Delete(key, {{key, {}}});
  if (!deleted) return Invalid(Wrap(deleted.error(), "failed to delete udm for {}", key));
  return {};
}

Result<> Entries::Replace(const std::string& key, const UDM& udm) {
  // Has to come first, since Insert refuses a key that exists. A missing key fails here, so
  // nothing is created.
  RETURN_IF_ERROR(Delete(key));
  return Insert(key, udm);
}

Result<UDM> Entries::Get(std::string_view key) const {
  if (const UdmAttr* attr = db_.Get(key)) return *attr->Record;
  return Fail(
      Error(fmt::format("udm for {} does not exist", key), std::make_error_code(kNotFound)));
}

Result<UDMs> Entries::List(std::string_view ip) const { return Query(ip).map(RecordsOf); }

Result<enrich::Attributes> Entries::Enrich(std::string_view ip) const {
  ASSIGN_OR_RETURN(const Attrs attrs, Query(ip));
  std::multimap<Rank, const UDM*> ranked;  // equals stay in the order of their keys
  // The bare pointers stay valid because `attrs` holds the records until the end.
  for (const auto& [key, attr] : attrs) ranked.emplace(attr.Order, attr.Record.get());
  enrich::Attributes merged;
  for (const auto& [rank, udm] : ranked) Merge(merged, udm->ToContextMap());
  return merged;
}

UDMs Entries::RecordsOf(const Attrs& attrs) {
  UDMs udms;
  for (const auto& [key, attr] : attrs) udms.emplace(key, *attr.Record);
  return udms;
}

Result<Entries::Attrs> Entries::Query(std::string_view ip) const {
  auto attrs = db_.Query(ip);
  if (!attrs) return Invalid(Wrap(attrs.error(), "failed to query udm for {}", ip));
  return attrs;
}

}  // namespace marrowgate::udm
