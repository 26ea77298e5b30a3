/*
 * Writes a database as one serialized `IpDb` message. `Encoder` first fills the attribute store,
 * then walks the IPv4 and IPv6 tries, where each entry becomes either a reference to a store key
 * or a full copy of its attribute. The `Fill` overloads turn one attribute into its message, and
 * `Descend` makes the chain of nodes that leads to a prefix.
 */
#include <grisolet/tree.pb.h>

#include "enrich/ipdb/codec.h"

namespace marrowgate::ipdb {
namespace {

namespace pb = ::grisolet;

void Fill(pb::DataNode& node, const App& app) {
  pb::App& message = *node.mutable_app_attr();
  message.set_name(*app.Name);
  message.set_category(*app.Category);
  message.set_sub_category(*app.SubCategory);
  // An absent L4 or port stays unset in the message, because the decoder tells it from an empty L4
  // and from port 0.
  if (!app.L4) return;
  message.mutable_l4()->set_protocol(*app.L4->Protocol);
  if (app.L4->Port) message.mutable_l4()->set_port(*app.L4->Port);
}

void Fill(pb::DataNode& node, const Cloud& cloud) {
  pb::Cloud& message = *node.mutable_cloud_attr();
  message.set_provider(*cloud.Provider);
  message.set_region(*cloud.Region);
  message.set_service(*cloud.Service);
}

void Fill(pb::DataNode& node, const ThreatEvent& event) {
  pb::ThreatEvent& message = *node.mutable_threat_event_attr();
  if (event.DetectTime) {
    message.mutable_detect_time()->set_seconds(event.DetectTime->Seconds);
    message.mutable_detect_time()->set_nanos(event.DetectTime->Nanos);
  }
  message.set_ip(*event.IP);
  message.set_threat_type_name(*event.ThreatTypeName);
  message.set_risk_score(event.RiskScore);
  message.set_confidence_score(event.ConfidenceScore);
  message.set_threat_feed(static_cast<pb::ThreatFeed>(event.ThreatFeed));
}

void Fill(pb::DataNode& node, const Proxy& proxy) {
  node.mutable_proxy_attr()->set_name(*proxy.Name);
}

void Fill(pb::DataNode& node, const As& as) {
  pb::AutonomousSystem& message = *node.mutable_as_attr();
  message.set_name(as.ID);
  message.set_org(*as.Org);
  if (as.Prefix) message.set_prefix(as.Prefix->String());
}

void Fill(pb::DataNode& node, const Attr& attr) {
  std::visit([&](const auto& value) { Fill(node, value); }, attr.Value);
}

// The file has a node for every bit.
pb::BitNode& Descend(pb::BitNode& root, const bittrie::Bits& key) {
  // The mutable calls create a missing child and return one that exists, so prefixes with common
  // leading bits share nodes. `pos` is the root's less the depth: under an IPv4 root of 32, a /8
  // ends at 24 and a /32 at 0. The root's own `pos` must be set beforehand.
  pb::BitNode* node = &root;
  for (int depth = 0; depth < key.Length; ++depth) {
    node = key[depth] ? node->mutable_set() : node->mutable_unset();
    node->set_pos(root.pos() - depth - 1);
  }
  return *node;
}

}  // namespace

class Encoder {
 public:
  Encoder(const IntelligenceDB& db, const EncodeOptions& options) : db_(db), options_(options) {}

  std::string Run() const {
    const auto& store = db_.store_;
    pb::IpDb message;
    store.ForEachListed([&](uint32_t id) {
      // Entries that no prefix uses are left out. A decoded database can hold such entries, since
      // it keeps what its file listed.
      if (store[id].References == 0) return;
      Fill((*message.mutable_attrs_store())[std::string(store.KeyOf(id))], store[id].Value);
    });
    EncodeTrie(true, *message.mutable_ip_v4()->mutable_root());
    EncodeTrie(false, *message.mutable_ip_v6()->mutable_root());
    return message.SerializeAsString();
  }

 private:
  void EncodeTrie(bool is4, pb::BitNode& root) const {
    const auto& store = db_.store_;
    root.set_pos(is4 ? 32 : 128);
    db_.tries_[is4].ForEach([&](const bittrie::Bits& key, uint32_t id) {
      const auto& slot = store[id];
      // This comes before `Descend`, so that an excluded attribute leaves no chain of empty nodes
      // behind.
      if (options_.ExcludeTypeConfig.contains(slot.Value.GetDataType())) return;
      pb::DataNode& entry = (*Descend(root, key).mutable_data())[std::string(store.KeyOf(id))];
      // An attribute that the store lacks would be lost in a reference.
      if (slot.Listed == db_.kNone || store.KeyOf(slot.Listed).empty()) {
        Fill(entry, slot.Value);
      } else {
        // The listed key may differ from the entry's own: an entry "alias" can refer to "stored".
        entry.set_attr_key(std::string(store.KeyOf(slot.Listed)));
      }
    });
  }

  // Both members are references, so the database and the options must outlive the encoder.
  // `Encode` creates and runs it in one expression, within the life of its arguments.
  const IntelligenceDB& db_;
  const EncodeOptions& options_;
};

std::string Encode(const IntelligenceDB& db, const EncodeOptions& options) {
  return Encoder(db, options).Run();
}

}  // namespace marrowgate::ipdb
