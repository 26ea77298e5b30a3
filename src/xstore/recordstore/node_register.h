#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/guarded.h"
#include "xstore/recordstore/node.h"

namespace marrowgate::recordstore {

/// The nodes of a store, and which of them holds a key or an id. Changes are made one at a time.
/// Readers work on a snapshot of the index, so they and the changes never wait for each other.
template <StoreValue T>
class NodeRegister {
 public:
  using NodePtr = std::shared_ptr<Node<T>>;

  /// They stay stopped until the next `Start`, and replace earlier nodes of the same paths.
  void AddNodes(const std::vector<NodePtr>& added) {
    const auto nodes = nodes_.Lock();
    for (const NodePtr& node : added) nodes->insert_or_assign(node->Path(), node);
    RebuildIndex(*nodes);
  }

  size_t NodeCount() const { return index_.Load()->ByPath.size(); }

  /// Both reach every node, even if one of them fails.
  Result<> Start() {
    return ForEveryNode("NodeRegister Start error", [](Node<T>& node) -> Result<> {
      if (Running(node)) return Fail("error starting nodeWorkers: node worker is already started");
      RETURN_IF_ERROR(node.Start(), "error starting node");
      return {};
    });
  }
  Result<> Stop() {
    return ForEveryNode("NodeRegister Stop error", [](Node<T>& node) -> Result<> {
      if (!Running(node)) return Fail("error stopping nodeWorkers: {}", kNotStarted);
      RETURN_IF_ERROR(node.Stop(), "error stopping node");
      return {};
    });
  }

  /// Reloads the files that changed, and drops for good those that are gone or fail to load.
  void CheckFiles() {
    const auto nodes = nodes_.Lock();
    bool changed = false;
    for (const auto& [path, node] : Nodes(*nodes)) changed |= Check(*nodes, node);
    if (changed) RebuildIndex(*nodes);
  }

  /// With `checkAfterwards`, a write that adds or removes a key is followed by a look at the file.
  Result<> Write(const StoreWrite<T>& write, bool checkAfterwards) {
    const auto nodes = nodes_.Lock();
    ASSIGN_OR_RETURN(const NodePtr node, Route(write));
    const Result<bool> keysChanged = node->Write(write);
    if (checkAfterwards && keysChanged.value_or(false)) Check(*nodes, node);
    RebuildIndex(*nodes);  // even a failed write may have reloaded the file
    RETURN_IF_ERROR(keysChanged.map([](bool) {}), "NodeRegister write error: writer error");
    return {};
  }

  Result<StoreState<T>> Read() const {
    const auto index = index_.Load();
    StoreState<T> state;
    for (const auto& [path, node] : index->ByPath) {
      if (!Running(*node)) return Fail(kNotStarted);
      state[path] = node->State();
    }
    return state;
  }

  Result<Record<T>> Value(const std::string& id) const {
    const auto index = index_.Load();
    const auto entry = index->ById.find(id);
    if (entry == index->ById.end()) return Fail("getter Value error: id not found");
    return ReadKey(*entry->second.Holder, entry->second.Key);
  }

  KeyValuesResult<T> KeyValues(const std::string& key, const ReadOpts& opts) const {
    const auto index = index_.Load();
    if (!opts.FSPath.empty()) {
      const auto node = index->ByPath.find(opts.FSPath);
      if (node == index->ByPath.end()) return {{}, Fail("getter KeyValues error: file not found")};
      return ReadKey({node->second}, key);
    }
    const auto holders = index->ByKey.find(key);
    if (holders == index->ByKey.end()) return {{}, Fail("getter KeyValues error: key not found")};
    KeyValuesResult<T> result = ReadKey(holders->second, key);
    if (!result.Status) result.Status = Wrap(result.Status.error(), "error in getter KeyValues");
    return result;
  }

 private:
  static constexpr std::string_view kNotStarted = "node worker is not started";

  using Nodes = std::map<std::string, NodePtr>;

  struct IDEntry {
    std::string Key;
    NodePtr Holder;
  };

  struct Index {
    Nodes ByPath;
    std::unordered_map<std::string, std::vector<NodePtr>> ByKey;
    std::unordered_map<std::string, IDEntry> ById;
  };

  void RebuildIndex(const Nodes& nodes) {
    Index index{.ByPath = nodes};
    for (const auto& [path, node] : nodes) {
      for (const auto& [key, id] : node->Index()) {
        index.ByKey[key].push_back(node);
        if (id) index.ById[*id] = {key, node};
      }
    }
    index_.Store(std::make_shared<const Index>(std::move(index)));
  }

  // A failed node serves its last records until it has left the index.
  static bool Running(const Node<T>& node) { return node.Status() != NodeStatus::NodeStopped; }

  // Gives the first failure.
  Result<> ForEveryNode(std::string_view context, auto act) {
    const auto nodes = nodes_.Lock();
    Result<> first;
    for (const auto& [path, node] : *nodes)
      if (const Result<> done = act(*node); first && !done)
        first = Fail(done.error().Wrapped(context));
    return first;
  }

  // Returns whether the index is out of date.
  static bool Check(Nodes& nodes, const NodePtr& node) {
    if (!Running(*node) || !node->Check()) return false;
    if (node->Status() == NodeStatus::NodeFailed) nodes.erase(node->Path());
    return true;
  }

  Result<NodePtr> Route(const StoreWrite<T>& write) const {
    const auto index = index_.Load();
    if (write.Opts.FSPath.empty()) {
      const auto holders = index->ByKey.find(write.Key);
      if (holders == index->ByKey.end() || holders->second.size() > 1)
        return Fail("must specify a filepath when updating via key when key is not unique");
      if (!Running(*holders->second.front())) return Fail(kNotStarted);
      return holders->second.front();
    }
    const auto node = index->ByPath.find(write.Opts.FSPath);
    if (node == index->ByPath.end() || !Running(*node->second))
      return Fail("an event must contain a valid key or opts.FSPath");
    return node->second;
  }

  static Result<Record<T>> ReadKey(const Node<T>& node, const std::string& key) {
    if (!Running(node)) return Fail(kNotStarted);
    return node.NewReader().Read(key);
  }

  static KeyValuesResult<T> ReadKey(const std::vector<NodePtr>& nodes, const std::string& key) {
    KeyValuesResult<T> result;
    std::vector<Error> errors;
    for (const NodePtr& node : nodes) {
      const Result<Record<T>> record = ReadKey(*node, key);
      record ? result.Values.push_back(*record) : errors.push_back(record.error());
    }
    if (!errors.empty()) result.Status = Fail(Error::Join(errors));
    return result;
  }

  base::Guarded<Nodes> nodes_;
  base::Published<Index> index_;
};

}  // namespace marrowgate::recordstore
