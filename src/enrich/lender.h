#pragma once

#include <array>
#include <memory>
#include <vector>

#include "base/striped_mutex.h"
#include "enrich/attributes.h"

namespace marrowgate::enrich {

/// How a cache hands out its values, and lets go of them. `Lend` runs under the cache's shared
/// lock, the others under the exclusive one. Most values are simply copied.
template <typename Value>
class Lender {
 public:
  Value Lend(const Value& value) const { return value; }
  void Retire(Value) {}
  void Release() {}
};

/// Counting a reference in the answer itself would cost every hit a trip to memory, and have all
/// workers fight over the answers of busy addresses. So a lent answer counts on a pin of the
/// thread's own instead, which keeps alive every answer that is retired from then on.
template <>
class Lender<Answer> {
 public:
  Lender() { Pin(); }

  Answer Lend(const Answer& answer) const { return {pins_[base::OwnStripe()], answer.get()}; }

  void Retire(Answer answer);

  /// Lets the retired answers go, as soon as all that were lent until now have come back.
  void Release();

 private:
  struct Generation {
    std::vector<Answer> Retired;
    std::shared_ptr<Generation> Next;
  };

  void Pin();

  std::shared_ptr<Generation> current_ = std::make_shared<Generation>();
  std::array<std::shared_ptr<const void>, base::kStripes> pins_;
};

}  // namespace marrowgate::enrich
