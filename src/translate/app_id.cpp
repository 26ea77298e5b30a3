/*
 * Splits the bytes of an application identifier into engine, enterprise number and selector, and
 * joins them into the label.
 */
#include "translate/app_id.h"

#include <fmt/core.h>

#include "base/sequential_reader.h"

namespace marrowgate::translate {
namespace {

constexpr uint64_t kEnterpriseEngine = 20;

size_t MinimumSize(uint64_t engine) {
  switch (engine) {
    case 3:
    case 4:
    case 18: return 3;
    case 6:
    case 13: return 4;
    case 20:
    case 21: return 5;
    case 12: return 6;
    default: return 2;
  }
}

}  // namespace

AppID ParseAppID(base::ByteView bytes) {
  base::SequentialReader reader(bytes);
  AppID id{.Engine = reader.NextBigUint8()};
  // Too few bytes end the parse before a label exists. Bytes 03 01 BB pass, since engine 3 needs
  // three, and give selector 443 and "3..443".
  if (bytes.size() < MinimumSize(id.Engine)) return id;
  const bool hasEnterprise = id.Engine == kEnterpriseEngine;
  if (hasEnterprise) id.Enterprise = reader.NextBigUint32();
  id.Selector = base::BigBytesToUint64(reader.Rest());
  id.Label = hasEnterprise ? fmt::format("{}..{}..{}", id.Engine, id.Enterprise, id.Selector)
                           : fmt::format("{}..{}", id.Engine, id.Selector);
  return id;
}

}  // namespace marrowgate::translate
