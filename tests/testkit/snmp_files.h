#pragma once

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
};

}  // namespace marrowgate::testkit
