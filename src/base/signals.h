#pragma once

#include <csignal>

namespace marrowgate::base {

/// SIGINT and SIGTERM.
sigset_t ShutdownSignals();

/// Blocks the shutdown signals in this thread while it lives, and in the threads started meanwhile.
class HeldSignals {
 public:
  HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  ~HeldSignals();

  /// Takes one of them.
  void Wait() const;

 private:
  sigset_t before_;
};

}  // namespace marrowgate::base
