#pragma once

#include "base/guarded.h"
#include "enrich/enrichnetif/netif.h"

namespace marrowgate::enrichnetif {

/// What exporters say of their interfaces in flow option records.
class Flow {
 public:
  /// The interface fields of the record, if it has any, replace all that was known.
  void Store(const Index& index, const jzdata::RecordFields& record);

  enrich::Attributes Fetch(const Index& index) const {
    return AttributesOf(*netifs_.Read(), index);
  }

 private:
  base::SharedGuarded<Netifs> netifs_;
};

}  // namespace marrowgate::enrichnetif
