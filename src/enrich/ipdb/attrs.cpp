/*
 * Builds the text keys of attributes and lets a stored threat event absorb a later one. `Attr`
 * dispatches on its variant: `Key` goes to whichever kind is held, `Update` acts only when both
 * sides hold a threat event.
 */
#include "enrich/ipdb/attrs.h"

#include "base/text.h"

namespace marrowgate::ipdb {

std::string App::Key(std::string_view text) const {
  const std::string key = fmt::format("{}.{}.{}.{}", text, *Name, *Category, *SubCategory);
  // No L4, no port and port 0 all give the key without a suffix, such as p.DNS.IT.IPAM; port 53
  // gives p.DNS.IT.IPAM.53.
  const uint32_t port = L4 ? L4->Port.value_or(0) : 0;
  return port == 0 ? key : fmt::format("{}.{}", key, port);
}

std::string Cloud::Key(std::string_view text) const {
  return fmt::format("{}.{}.{}.{}", text, *Provider, *Region, *Service);
}

std::string ThreatEvent::Key(std::string_view text) const {
  const std::string ip = base::Replace(base::Replace(*IP, '.', '_'), ':', '_');
  return fmt::format("{}.{}.{}", text, ip, *ThreatTypeName);
}

std::string Proxy::Key(std::string_view text) const { return fmt::format("{}.{}", text, *Name); }

std::string As::Key(std::string_view) const {
  return fmt::format("{}.{}", Prefix ? Prefix->String() : "", ID);
}

std::string Attr::Key(std::string_view text) const {
  return std::visit([&](const auto& attr) { return attr.Key(text); }, Value);
}

void ThreatEvent::Update(const ThreatEvent& other) {
  // An undated event stays as it is. An empty optional sorts below any time, so an undated `other`
  // is ignored, and a tie keeps the present scores.
  if (!DetectTime || other.DetectTime <= DetectTime) return;
  DetectTime = other.DetectTime;
  RiskScore = other.RiskScore;
  ConfidenceScore = other.ConfidenceScore;
}

void Attr::Update(const Attr& other) {
  auto* const event = std::get_if<ThreatEvent>(&Value);
  const auto* const later = std::get_if<ThreatEvent>(&other.Value);
  if (event && later) event->Update(*later);
}

}  // namespace marrowgate::ipdb
