#pragma once

#include <string_view>

namespace marrowgate::kafkaproducer {

/// A message on its way into the client, which copies it.
struct Message {
  const char* Topic;
  std::string_view Key;  ///< empty for none
  std::string_view Value;
};

}  // namespace marrowgate::kafkaproducer
