#pragma once

#include <functional>
#include <thread>
#include <utility>

#include "base/thread.h"

namespace marrowgate::enrich {

/// The thread that reads a user's file again on every tick; none if the interval is not positive.
/// Its owner keeps the file's data in a `base::Published`, and declares this member last.
inline std::jthread ReloadEvery(base::Duration interval, std::function<void()> reload) {
  if (interval <= base::Duration::zero()) return {};
  return base::Every("reload", interval, std::move(reload));
}

}  // namespace marrowgate::enrich
