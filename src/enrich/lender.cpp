/*
 * Retires cached answers in batches of up to 256; a batch goes once no pin holds its generation
 * or, through `Next`, an earlier one.
 */
#include "enrich/lender.h"

namespace marrowgate::enrich {

void Lender<Answer>::Retire(Answer answer) {
  constexpr size_t kBatch = 256;
  current_->Retired.push_back(std::move(answer));
  if (current_->Retired.size() == kBatch) Release();
}

void Lender<Answer>::Release() {
  if (current_->Retired.empty()) return;
  current_->Next = std::make_shared<Generation>();
  current_ = std::shared_ptr(current_->Next);
  Pin();
}

void Lender<Answer>::Pin() {
  struct alignas(64) Holder {  // so that no two pins share a cache line
    std::shared_ptr<Generation> Held;
  };
  // Must follow the change of `current_`, as the new pins drop the lender's last hold on the old
  // generation.
  for (auto& pin : pins_) pin = std::make_shared<Holder>(Holder{current_});
}

}  // namespace marrowgate::enrich
