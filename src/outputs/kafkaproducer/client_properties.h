#pragma once

#include <map>
#include <string>

#include "base/error.h"
#include "outputs/kafkaproducer/conf.h"

namespace marrowgate::kafkaproducer {

/// Under librdkafka's names. They may hold secrets.
using Properties = std::map<std::string, std::string>;

/// Reads the TLS files anew at each call. A number beyond the library's range is brought into it.
Result<Properties> ClientProperties(const Conf& conf);

}  // namespace marrowgate::kafkaproducer
