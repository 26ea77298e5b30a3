/*
 * Writes the fields for application identifiers, inspection classes, severities and platforms as
 * several vendors report them, each function working from one element and its typed value.
 */
#include "translate/applications.h"

#include <iterator>

#include <fmt/core.h>

#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

// The level decides only whether "id" is kept; name and source are written either way.
void AssignGenericApp(Element& e, std::string_view vendor, uint64_t id, KeepLevel level) {
  e.SetKey("id", id, level);
  e.Set("name", fmt::format("{}: {}", vendor, id));
  e.Set("source", "generic");
}

}  // namespace

void cubroAppId(Element& e, uint64_t id) { AssignGenericApp(e, "cubro", id, KeepLevel::OnlyAll); }

void versaAppId(Element& e, uint64_t id) { AssignGenericApp(e, "versa", id, KeepLevel::Always); }

void viptelaAppId(Element& e, uint64_t id) {
  AssignGenericApp(e, "viptela", id, KeepLevel::Always);
}

void paloAltoAppId(Element& e, std::string_view name) {
  if (name.empty()) return;
  e.Set(e.Raw());
  e.Set("app.source"_field, "vendor-detected");
}

// One number packs two: 1230045 is application 123 and protocol 45.
void cognitixDpiClass(Element& e, uint64_t dpiClass) {
  e.Set("app.id"_field, dpiClass / 10000);
  e.Set("app.proto.id"_field, dpiClass % 10000);
}

void cognitixLogSeverity(Element& e, uint64_t severity) {
  static constexpr std::pair<uint64_t, std::string_view> kSyslogSeverities[] = {
      {5, "notice"}, {4, "warning"}, {2, "critical"}, {1, "alert"}};
  // The raw severity is an index into the table, not a syslog code: 0 gives 5 and "notice", 3
  // gives 1 and "alert", and from 4 on nothing is written.
  if (severity >= std::size(kSyslogSeverities)) return;
  const auto& [code, level] = kSyslogSeverities[severity];
  e.Set("event.severity.code"_field, code);
  e.Set("event.severity.level"_field, level);
}

void ziftenZPlatform(Element& e, std::string_view platform) {
  const auto name = netenum::ZiftenZPlatformName(platform);
  e.Set(name ? Value::Static(*name) : fmt::format("unknown ({})", platform));
}

}  // namespace marrowgate::translate
