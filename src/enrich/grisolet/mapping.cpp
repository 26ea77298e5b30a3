/*
 * Turns the attributes that the database holds for an address into record fields. MapAttrs passes
 * each attribute to a single Mapper, whose overloads add to one shared answer, and takes that
 * answer at the end. Values of the same field gather in a list in the order of the visits.
 * Autonomous systems are the exception under exact precision, where only the longest prefix stays.
 */
#include "enrich/grisolet/mapping.h"

#include "enrich/grisolet/public_resolvers.h"

namespace marrowgate::grisolet {
namespace {

using jzdata::FieldName;
using jzdata::Value;

// Marks a threat as coming from the proxy data; events with another feed number are reported as
// "unknown".
constexpr int32_t kOwnFeed = 1;

// A visitor with state: it must be passed to std::visit as the same object for each attribute,
// since both the answer and the longest prefix carry over.
class Mapper {
 public:
  Mapper(const ThreatTypes& threatTypes, AsPrefixPrecision precision)
      : threatTypes_(threatTypes), precision_(precision) {}

  // Moves the answer out, so it has to be the last call.
  enrich::Attributes Take() { return std::move(answer_); }

  void operator()(const ipdb::App& app) {
    // Each level needs the one above it: {"d", "", "f"} gives the name "d" alone, since without a
    // category the subcategory is dropped.
    if (AppendText("app.name"_field, app.Name) &&
        AppendText("app.category.name"_field, app.Category)) {
      AppendText("app.subcategory.name"_field, app.SubCategory);
    }
  }

  void operator()(const ipdb::Cloud& cloud) {
    // Region and service both need a provider, but not each other: {"a", "", "c"} gives provider
    // "a" and service "c".
    if (!AppendText("cloud.provider.name"_field, cloud.Provider)) return;
    AppendText("cloud.region.name"_field, cloud.Region);
    AppendText("cloud.service.name"_field, cloud.Service);
  }

  void operator()(const ipdb::Proxy& proxy) {
    // A proxy is reported as a threat with a fixed classification and a score of 3 * 3 = 9. If it
    // has no name, AppendThreat drops it.
    AppendThreat(
        {*proxy.Name, "Enterprise", "Defense Evasion", "Proxy and Tunneling", "External Proxy"},
        {.RiskScore = 3, .ConfidenceScore = 3, .ThreatFeed = kOwnFeed});
  }

  void operator()(const ipdb::ThreatEvent& event) {
    // An event whose type is not in the collection adds nothing.
    const auto type = threatTypes_.find(*event.ThreatTypeName);
    if (type != threatTypes_.end()) AppendThreat(type->second, event);
  }

  void operator()(const ipdb::As& as) {
    if (as.ID == 0 || !as.Prefix || *as.Prefix == base::IPPrefix{}) return;
    enrich::Attributes fields = enrich::AsAttributes(as.ID, *as.Org);
    fields.Set("ip.subnet.cidr"_field, as.Prefix->String());
    if (precision_ != AsPrefixPrecision::Exact) {
      for (const auto& [name, value] : fields.Interned()) Append(name, value);
    } else if (as.Prefix->Length > longestPrefix_) {
      longestPrefix_ = as.Prefix->Length;
      answer_.Merge(std::move(fields));
    }
  }

 private:
  void Append(FieldName name, const Value& value) {
    std::vector<Value> items;
    if (const Value* list = answer_.Find(name))
      items.assign(list->Items().begin(), list->Items().end());
    items.push_back(value);
    // The newest value decides the type of the whole list, so a field must get values of one type
    // only.
    const auto makeList = value.AsUint()  ? Value::UintList
                          : value.AsInt() ? Value::IntList
                                          : Value::TextList;
    answer_.Set(name, makeList(std::move(items)));
  }

  // Returns false, and appends nothing, if the text is empty.
  bool AppendText(FieldName name, const ipdb::Text& text) {
    if (!text->empty()) Append(name, *text);
    return !text->empty();
  }

  void AppendThreat(const ThreatType& type, const ipdb::ThreatEvent& event) {
    if (type.Name.empty()) return;
    Append("sec.threat.name"_field, type.Name);
    Append("sec.threat.feed.name"_field, event.ThreatFeed == kOwnFeed ? "marrowgate" : "unknown");
    // Scores need both numbers to be positive. A threat without them still adds its name, so the
    // score lists can be shorter than the name list, and their positions need not match.
    if (event.RiskScore > 0 && event.ConfidenceScore > 0) {
      // Multiplied in 64 bits, because the product may not fit in 32; the cast then keeps the low
      // 32 bits. 65536 * 65537 is 4295032832, which becomes 65536.
      Append("sec.threat.score"_field,
             static_cast<int32_t>(int64_t{event.RiskScore} * event.ConfidenceScore));
      Append("sec.threat.risk.score"_field, event.RiskScore);
      Append("sec.threat.confidence.score"_field, event.ConfidenceScore);
    }
    if (type.Matrix) Append("mitre.attack.matrix.name"_field, *type.Matrix);
    if (type.Tactic) Append("mitre.attack.tactic.name"_field, *type.Tactic);
    if (type.Technique) Append("mitre.attack.technique.name"_field, *type.Technique);
    if (type.SubTechnique) Append("mitre.attack.sub_technique.name"_field, *type.SubTechnique);
  }

  const ThreatTypes& threatTypes_;
  const AsPrefixPrecision precision_;
  int longestPrefix_ = -1;
  enrich::Attributes answer_;
};

}  // namespace

enrich::Attributes MapAttrs(std::string_view ip, const ipdb::IntelligenceDB::Attrs& attrs,
                            const ThreatTypes& threatTypes, AsPrefixPrecision precision) {
  Mapper mapper(threatTypes, precision);
  const std::optional<ipdb::App> resolver = FindPublicResolver(ip);
  if (resolver) mapper(*resolver);
  for (const auto& [key, attr] : attrs) {
    // For a known resolver its own entry replaces the applications of the database. Attributes of
    // other kinds are still added.
    if (!resolver || attr.GetDataType() != ipdb::DataType::App) std::visit(mapper, attr.Value);
  }
  return mapper.Take();
}

}  // namespace marrowgate::grisolet
