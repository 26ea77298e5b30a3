#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/queue.h"

namespace marrowgate::datastreams {

/// The operator that makes a lane writes and closes it; the next one reads it.
template <typename T>
using Lane = std::shared_ptr<base::Queue<T>>;

template <typename T>
using Lanes = std::vector<Lane<T>>;

/// A capacity below 1 makes hand-offs.
template <typename T>
Lanes<T> MakeLanes(int64_t count, int64_t capacity) {
  Lanes<T> lanes;
  for (int64_t i = 0; i < count; ++i)
    lanes.push_back(std::make_shared<base::Queue<T>>(std::max<int64_t>(capacity, 0)));
  return lanes;
}

// A queue goes ahead whenever it can, so these look first: a busy chain must end too.

template <typename T>
std::optional<T> Receive(base::Queue<T>& lane, const base::Patience& patience) {
  if (patience.Stop.stop_requested()) return std::nullopt;
  return lane.Pop(patience);
}

template <typename T>
bool Send(base::Queue<T>& lane, T element, const base::Patience& patience) {
  return !patience.Stop.stop_requested() && lane.Push(std::move(element), patience);
}

/// A copy to every lane, in order.
template <typename T>
bool Send(const Lanes<T>& lanes, const T& element, const base::Patience& patience) {
  return std::ranges::all_of(lanes,
                             [&](const Lane<T>& lane) { return Send(*lane, element, patience); });
}

/// A copy to both lanes, first to the one that is ready first.
template <typename T>
bool SendToBoth(base::Queue<T>& a, base::Queue<T>& b, T element, const base::Patience& patience) {
  T copy = element;
  while (!patience.Stop.stop_requested() && !a.Closed() && !b.Closed()) {
    if (a.TryPush(std::move(copy))) return Send(b, std::move(element), patience);
    if (b.TryPush(std::move(copy))) return Send(a, std::move(element), patience);
    const auto bell = std::make_shared<base::Queue<bool>>(1);
    const auto ring = [bell] { bell->TryPush(true); };
    a.OnceWritable(ring);
    b.OnceWritable(ring);
    bell->Pop(patience);
  }
  return false;
}

/// Moves elements on until `from` ends or a wait runs out of patience.
template <typename T>
void Forward(base::Queue<T>& from, const base::Patience& reading, base::Queue<T>& to,
             const base::Patience& writing) {
  while (auto element = Receive(from, reading))
    if (!Send(to, std::move(*element), writing)) return;
}

}  // namespace marrowgate::datastreams
