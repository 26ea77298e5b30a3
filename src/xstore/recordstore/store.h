#pragma once

#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/queue.h"
#include "base/signals.h"
#include "base/thread.h"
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
    if (opts_.Encryption == StoreEncryption::Age) {
      keys_ = std::make_shared<xstore::KeyStore>(opts_.Keys);
      RETURN_IF_ERROR(keys_->Initialize(), "xStore keystore Initialize error");
    }
    const auto registerNodes = [this](const auto& paths) { return RegisterNodes(paths); };
    RETURN_IF_ERROR(FindStoreFiles(opts_).and_then(registerNodes), "xStore initializeNodes error");
    return {};
  }

  /// After `Initialize`.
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
    if (register_.NodeCount() == 0)
      return Fail("xStore nodeRegistry.Start: xStore not initialized");
    RETURN_IF_ERROR(register_.Start(), "xStore nodeRegistry.Start error");
    if (opts_.ChangeDetectionInterval > 0) {
      watcher_ = base::StartThread("store-watcher", [this](const std::stop_token& stop) {
        do register_.CheckFiles();
        while (base::SleepWithContext(stop, base::Millis(opts_.ChangeDetectionInterval)));
      });
    }
    return {};
  }

  /// Writes that have not begun are refused. A stopped store may be started again.
  Result<> Stop() {
    watcher_ = {};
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

  Result<Record<T>> Value(const std::string& id) const { return register_.Value(id); }

  /// Where `opts` name a file that lacks the key, it waits 5 seconds for the key to appear.
  KeyValuesResult<T> KeyValues(const std::string& key, const ReadOpts& opts = {}) const {
    return register_.KeyValues(key, opts);
  }

  /// Returns at once. Writes are made in the order in which they are submitted.
  std::future<Result<>> PipeValue(StoreWrite<T> write) {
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

  Result<> SetValue(StoreWrite<T> write) {
    RETURN_IF_ERROR(PipeValue(std::move(write)).get(), "writer error");
    return {};
  }

 private:
  std::shared_ptr<Node<T>> NewNode(const std::string& path) const {
    Opts opts = opts_;
    opts.FSPath = path;
    const auto newFile = opts.Type == StoreType::Sops ? NewSopsFile : NewDefaultFile;
    return std::make_shared<Node<T>>(newFile(std::move(opts), keys_));
  }

  const Opts opts_;
  std::shared_ptr<xstore::KeyStore> keys_;
  NodeRegister<T> register_;
  base::Queue<std::packaged_task<Result<>()>> updates_{std::numeric_limits<size_t>::max()};
  std::once_flag writerStarted_;  // most stores are only read
  std::jthread writer_;
  std::jthread watcher_;
};

}  // namespace marrowgate::recordstore
