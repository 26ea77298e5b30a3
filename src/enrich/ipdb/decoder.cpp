// The tries are read straight off the wire: as messages, their node for every bit would take many
// times the memory of the database.

#include <climits>
#include <map>
#include <utility>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format_lite.h>
#include <grisolet/tree.pb.h>

#include "base/bytes.h"
#include "enrich/ipdb/codec.h"

namespace marrowgate::ipdb {
namespace {

namespace pb = ::grisolet;
using Wire = google::protobuf::internal::WireFormatLite;

Failure Malformed() { return Fail("cannot parse invalid wire-format data"); }

// Calls `visit(number, content)` for the length-delimited fields of a message, and skips the rest.
template <typename Visit>
Result<> ForEachField(std::string_view message, Visit visit) {
  google::protobuf::io::CodedInputStream input(base::AsBytes(message).data(),
                                               static_cast<int>(message.size()));
  while (input.CurrentPosition() < std::ssize(message)) {
    const uint32_t tag = input.ReadTag();
    const int number = Wire::GetTagFieldNumber(tag);
    if (number == 0) return Malformed();
    if (Wire::GetTagWireType(tag) != Wire::WIRETYPE_LENGTH_DELIMITED) {
      if (!Wire::SkipField(&input, tag)) return Malformed();
      continue;
    }
    int size = 0;
    if (!input.ReadVarintSizeAsInt(&size) || !input.Skip(size)) return Malformed();
    RETURN_IF_ERROR(visit(number, message.substr(input.CurrentPosition() - size, size)));
  }
  return {};
}

struct MapEntry {
  std::string_view Key;
  pb::DataNode Value;
};

Result<MapEntry> ParseMapEntry(std::string_view message) {
  MapEntry entry;
  RETURN_IF_ERROR(ForEachField(message, [&](int number, std::string_view content) -> Result<> {
    if (number == 1) entry.Key = content;
    if (number == 2 && !entry.Value.MergeFromString(std::string(content))) return Malformed();
    return {};
  }));
  // Keys are strings, which must be UTF-8 for any reader to take the file.
  if (!google::protobuf::internal::IsStructurallyValidUTF8(entry.Key)) return Malformed();
  return entry;
}

App DecodeApp(const pb::App& message) {
  App app{message.name(), message.category(), message.sub_category()};
  if (message.has_l4()) app.L4 = L4{.Protocol = message.l4().protocol()};
  if (message.l4().has_port()) app.L4->Port = message.l4().port();
  return app;
}

ThreatEvent DecodeThreatEvent(const pb::ThreatEvent& message) {
  return {.DetectTime = Timestamp{message.detect_time().seconds(), message.detect_time().nanos()},
          .IP = message.ip(),
          .ThreatTypeName = message.threat_type_name(),
          .RiskScore = message.risk_score(),
          .ConfidenceScore = message.confidence_score(),
          .ThreatFeed = message.threat_feed()};
}

std::optional<Attr> DecodeAttr(const pb::DataNode& node) {
  const pb::Cloud& cloud = node.cloud_attr();
  const pb::AutonomousSystem& as = node.as_attr();
  switch (node.data_type_case()) {
    using enum pb::DataNode::DataTypeCase;
    case kAppAttr: return Attr{DecodeApp(node.app_attr())};
    case kCloudAttr: return Attr{Cloud{cloud.provider(), cloud.region(), cloud.service()}};
    case kThreatEventAttr: return Attr{DecodeThreatEvent(node.threat_event_attr())};
    case kProxyAttr: return Attr{Proxy{node.proxy_attr().name()}};
    case kAsAttr: return Attr{As{base::IPPrefix::Parse(as.prefix()), as.name(), as.org()}};
    default: return {};
  }
}

}  // namespace

class Decoder {
 public:
  // The store comes first, wherever it stands in the file, because the tries refer to it.
  Result<IntelligenceDB> Run(std::string_view file) && {
    RETURN_IF_ERROR(ForEachField(file, [&](int number, std::string_view content) {
      return number == pb::IpDb::kAttrsStoreFieldNumber ? ReadStoreEntry(content) : Result<>();
    }));
    RETURN_IF_ERROR(ForEachField(file, [&](int number, std::string_view content) {
      const bool is4 = number == pb::IpDb::kIpV4FieldNumber;
      return is4 || number == pb::IpDb::kIpV6FieldNumber ? ReadTrie(content, is4) : Result<>();
    }));
    return std::move(db_);
  }

 private:
  static constexpr uint32_t kNone = IntelligenceDB::kNone;

  Result<> ReadStoreEntry(std::string_view message) {
    ASSIGN_OR_RETURN(const MapEntry entry, ParseMapEntry(message));
    const std::optional<Attr> attr = DecodeAttr(entry.Value);
    // A key that comes again takes its later value, even none.
    if (const uint32_t id = db_.store_.Find(entry.Key); id == kNone) {
      if (attr) db_.store_.AddListed(entry.Key, *attr);
    } else if (attr) {
      db_.store_[id].Value = *attr;
    } else {
      db_.store_.Unlist(id);
    }
    return {};
  }

  Result<> ReadTrie(std::string_view message, bool is4) {
    return ForEachField(message, [&](int number, std::string_view content) {
      if (number != pb::IpTrie::kRootFieldNumber) return Result<>();
      return ReadNode(content, {is4, {}}, std::exchange(rootRead_[is4], true));
    });
  }

  // A message field that comes again merges with the first, so a node is read `again` when its
  // field, or that of a node above it, has come before.
  Result<> ReadNode(std::string_view message, const Place& place, bool again) {
    bool childRead[2] = {again, again};  // by `isSet`
    std::map<std::string_view, pb::DataNode> data;
    RETURN_IF_ERROR(ForEachField(message, [&](int number, std::string_view content) -> Result<> {
      const bool isSet = number == pb::BitNode::kSetFieldNumber;
      if (isSet || number == pb::BitNode::kUnsetFieldNumber) {
        if (place.Key.Length == (place.Is4 ? 32 : 128)) {
          return Fail("trie is deeper than its addresses are long");
        }
        return ReadNode(content, {place.Is4, place.Key.Then(isSet)},
                        std::exchange(childRead[isSet], true));
      }
      if (number == pb::BitNode::kDataFieldNumber) {
        ASSIGN_OR_RETURN(MapEntry entry, ParseMapEntry(content));
        data[entry.Key] = std::move(entry.Value);
      }
      return {};
    }));
    for (const auto& [key, node] : data) {
      const uint32_t id = SlotFor(key, node);
      // As in a map, the later entry under a key replaces the earlier one, even by none.
      if (const uint32_t earlier = again ? db_.FindAt(place, key) : kNone; earlier != kNone) {
        db_.tries_[place.Is4].Delete(place.Key, earlier);
        db_.store_.Release(earlier, /*keepListed=*/true);  // a decoded store keeps every key
      }
      if (id != kNone) db_.Attach(place, id);
    }
    return {};
  }

  uint32_t SlotFor(std::string_view key, const pb::DataNode& node) {
    auto& store = db_.store_;
    if (const std::optional<Attr> attr = DecodeAttr(node)) {
      return store.AddPrivate(key, *attr, kNone);
    }
    const uint32_t listed = node.attr_key().empty() ? kNone : store.Find(node.attr_key());
    if (listed == kNone || node.attr_key() == key) return listed;
    return store.AddPrivate(key, store[listed].Value, listed);
  }

  IntelligenceDB db_;
  bool rootRead_[2] = {false, false};  // by `Place::Is4`
};

Result<IntelligenceDB> Decode(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return Fail("message is larger than 2 GiB");
  return Decoder().Run(bytes);
}

}  // namespace marrowgate::ipdb
