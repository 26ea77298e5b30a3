#pragma once

#include "jzdata/record_fields.h"

namespace marrowgate::search {

/// What a time-series data stream shards by: the SHA-1, in hexadecimal, of a flow's exporter,
/// endpoints and protocol. Both directions of a conversation have the same key. A field of an
/// unexpected kind counts as absent.
jzdata::Value BuildRoutingPathKey(const jzdata::RecordFields& fields);

}  // namespace marrowgate::search
