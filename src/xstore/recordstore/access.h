#pragma once

#include <functional>
#include <future>
#include <string>

#include "xstore/recordstore/node_register.h"

// Handles on the records of a store, for any thread. The store must outlive them.
namespace marrowgate::recordstore {

template <StoreValue T>
class ValueGetter {
 public:
  explicit ValueGetter(const NodeRegister<T>& nodes) : nodes_(&nodes) {}

  Result<Record<T>> Value(const std::string& id) const { return nodes_->Value(id); }

  /// Where `opts` name a file that lacks the key, it waits 5 seconds for the key to appear.
  KeyValuesResult<T> KeyValues(const std::string& key, const ReadOpts& opts = {}) const {
    return nodes_->KeyValues(key, opts);
  }

 private:
  const NodeRegister<T>* nodes_;
};

template <StoreValue T>
class ValueSetter {
 public:
  using Submit = std::function<std::future<Result<>>(StoreWrite<T>)>;

  explicit ValueSetter(Submit submit) : submit_(std::move(submit)) {}

  /// Returns at once. Writes are made in the order in which they are submitted.
  std::future<Result<>> PipeValue(StoreWrite<T> write) const { return submit_(std::move(write)); }

  Result<> SetValue(StoreWrite<T> write) const {
    RETURN_IF_ERROR(PipeValue(std::move(write)).get(), "writer error");
    return {};
  }

 private:
  Submit submit_;
};

template <StoreValue T>
struct ValueGetterSetter : ValueGetter<T>, ValueSetter<T> {};

}  // namespace marrowgate::recordstore
