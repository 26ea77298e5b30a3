#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/process.h"
#include "testkit/paths.h"

namespace marrowgate::testkit {

/// A program that runs beside a test, with its output kept. It is killed when this is destroyed,
/// or when the thread that started it dies.
class ChildProcess {
 public:
  /// The program is sought on PATH and in /usr/sbin. It inherits the environment less every JZ_
  /// variable, plus `environment`.
  explicit ChildProcess(std::vector<std::string> command, const base::Environment& environment = {},
                        std::string_view input = "");
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  void Signal(int number);
  bool Running();

  /// The exit status, or 128 plus the signal that ended it. Throws if it does not end in time.
  int Wait();

  /// All that it has written so far.
  std::string Stdout() const { return files_.Read("stdout"); }
  std::string Stderr() const { return files_.Read("stderr"); }

  /// Waits until standard output or standard error holds `text`. Gives up when the program ends.
  [[nodiscard]] bool WaitForOutput(std::string_view text);

 private:
  TempDir files_;
  pid_t pid_;
  std::optional<int> status_;
};

/// Runs a program to its end and gives its standard output. Throws unless its status is 0.
std::string RunCommand(std::vector<std::string> command, std::string_view input = "");

}  // namespace marrowgate::testkit
