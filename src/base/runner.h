#pragma once

#include <memory>

namespace marrowgate::base {

/// A built module: an input, a processor, the writer or an output.
///
/// Shutdown runs down the road. The shell stops each stage only after it has stopped the stage
/// before and closed the queue between them, so a module that reads a queue until it is closed
/// loses nothing.
class Runner {
 public:
  virtual ~Runner() = default;

  /// Starts the module's tasks and returns at once.
  virtual void Run() = 0;

  /// Returns when every task has ended and all that the module held is handed on. An input stops
  /// producing; any other module first drains its queue, which the caller has closed.
  virtual void Stop() = 0;
};

/// What a module's `Build` gives: null when its settings turn it off.
using RunnerPtr = std::unique_ptr<Runner>;

}  // namespace marrowgate::base
