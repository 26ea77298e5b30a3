#pragma once

#include <cstdint>
#include <string_view>

#include "base/process.h"
#include "testkit/paths.h"

namespace marrowgate::testkit {

/// The directories "defaults", "devices", "device_groups", "object_groups", "objects", "enums" and
/// "state" of one collector: empty, or holding a copy of the starter definitions.
class SnmpFiles : public TempDir {
 public:
  enum Content : bool { kEmpty, kStarter };

  explicit SnmpFiles(Content content);

  /// `settings`, and those under which a collector uses these files and prints its records.
  base::Environment Settings(base::Environment settings = {}) const;

  /// One version-2c device at 127.0.0.1:`port`, polling every second the objects of `objectsYaml`,
  /// whose ids `objectIds` lists in flow form, such as `"IF-MIB::ifEntry"`.
  void PollEverySecond(uint16_t port, std::string_view objectIds, std::string_view objectsYaml);
};

}  // namespace marrowgate::testkit
