/*
 * Keeps SIGINT and SIGTERM pending until `Wait` collects one.
 */
#include "base/signals.h"

namespace marrowgate::base {

sigset_t ShutdownSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

HeldSignals::HeldSignals() {
  const sigset_t signals = ShutdownSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &before_);
}

// Restores the mask of the thread that runs it, so destroy the object in the thread that made it.
HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void HeldSignals::Wait() const {
  const sigset_t signals = ShutdownSignals();
  int taken = 0;
  // `sigwait` needs the signals blocked beforehand, which the constructor did.
  sigwait(&signals, &taken);
}

}  // namespace marrowgate::base
