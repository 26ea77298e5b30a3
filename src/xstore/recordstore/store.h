#pragma once

#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/guarded.h"
#include "base/queue.h"
#include "base/signals.h"
#include "base/thread.h"
#include "xstore/recordstore/access.h"
#include "xstore/recordstore/node_register.h"

namespace marrowgate::recordstore {

/// Its owner calls `Initialize` and `Start`; then any thread may read and write, until `Stop`.
/// The files are found once: one that is added later is not picked up.
template <StoreValue T>
class Store {
 public:
  explicit Store(Opts opts) : opts_(std::move(opts)) {}
  ~Store() { updates_.Close(); }

  /// Files that load are registered even if others fail.
  Result<> Initialize() {
    if (opts_.Type == StoreType::Sops && opts_.Encryption == StoreEncryption::None) {
      return Fail(
          "error in xStore Initialize: xStore validate: store encryption is required for sops");
    }
    if (opts_.Encryption == StoreEncryption::Age)
      RETURN_IF_ERROR(keys_->Initialize(), "xStore keystore Initialize error");
    const auto registerNodes = [this](const auto& paths) { return RegisterNodes(paths); };
    RETURN_IF_ERROR(FindStoreFiles(opts_).and_then(registerNodes), "xStore initializeNodes error");
    return {};
  }

  /// Encrypted files load only after `Initialize`.
  Result<> RegisterNodes(const std::vector<std::string>& paths) {
    std::vector<std::shared_ptr<Node<T>>> nodes;
    std::vector<Error> errors;
    for (const std::string& path : paths) {
      const auto node = NewNode(path);
      if (const Result<> loaded = node->Initialize(); !loaded) {
        errors.push_back(loaded.error().Wrapped("error in xStore newNode"));
      } else {
        nodes.push_back(node);
      }
    }
    register_.AddNodes(nodes);
    if (!errors.empty()) return Wrap(Error::Join(errors), "error in xStore RegisterNodes");
    return {};
  }

  Result<> Start() {
    const auto watcher = watcher_.Lock();
    if (register_.NodeCount() == 0)
      return Fail("xStore nodeRegistry.Start: xStore not initialized");
    RETURN_IF_ERROR(register_.Start(), "xStore nodeRegistry.Start error");
    if (opts_.ChangeDetectionInterval > 0) {
      *watcher = base::StartThread("store-watcher", [this](const std::stop_token& stop) {
        do register_.CheckFiles();
        while (base::SleepWithContext(stop, base::Millis(opts_.ChangeDetectionInterval)));
      });
    }
    return {};
  }

  /// Writes that have not begun are refused. A stopped store may be started again.
  Result<> Stop() {
    const auto watcher = watcher_.Lock();
    *watcher = {};
    RETURN_IF_ERROR(register_.Stop(), "xStore nodeRegistry.Stop error");
    return {};
  }

  /// Starts, waits for SIGINT or SIGTERM, and stops. The caller's other threads must block both.
  Result<> Run() {
    const base::HeldSignals signals;
    RETURN_IF_ERROR(Start());
    signals.Wait();
    return Stop();
  }

  Result<StoreState<T>> State() const { return register_.Read(); }

  ValueGetter<T> NewValueGetter() const { return ValueGetter<T>(register_); }
  ValueSetter<T> NewValueSetter() { return ValueSetter<T>(std::bind_front(&Store::Submit, this)); }
  ValueGetterSetter<T> NewValueGetterSetter() { return {NewValueGetter(), NewValueSetter()}; }

 private:
  std::future<Result<>> Submit(StoreWrite<T> write) {
    std::call_once(writerStarted_, [this] {
      writer_ = base::StartThread("store-writer", [this](const std::stop_token&) {
        while (auto update = updates_.Pop()) (*update)();
      });
    });
    std::packaged_task<Result<>()> update([this, write = std::move(write)] {
      return register_.Write(write, opts_.ChangeDetectionInterval == 0);
    });
    std::future<Result<>> outcome = update.get_future();
    updates_.Push(std::move(update));
    return outcome;
  }

  std::shared_ptr<Node<T>> NewNode(const std::string& path) const {
    Opts opts = opts_;
    opts.FSPath = path;
    const auto newFile = opts.Type == StoreType::Sops ? NewSopsFile : NewDefaultFile;
    const bool plain = opts.Type == StoreType::Default && opts.Encryption == StoreEncryption::None;
    return std::make_shared<Node<T>>(newFile(std::move(opts), plain ? nullptr : keys_));
  }

  const Opts opts_;
  const std::shared_ptr<xstore::KeyStore> keys_ = std::make_shared<xstore::KeyStore>(opts_.Keys);
  NodeRegister<T> register_;
  base::Queue<std::packaged_task<Result<>()>> updates_{std::numeric_limits<size_t>::max()};
  std::once_flag writerStarted_;  // most stores are only read
  std::jthread writer_;
  base::Guarded<std::jthread> watcher_;  // its lock also orders `Start` and `Stop`
};

}  // namespace marrowgate::recordstore
