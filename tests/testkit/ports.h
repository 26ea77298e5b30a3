#pragma once

#include <cstdint>

namespace marrowgate::testkit {

/// A port that is free for both TCP and UDP, and reserved against other tests until this process
/// ends. It lies below the range from which the kernel picks ports for clients.
uint16_t FreePort();

}  // namespace marrowgate::testkit
