/*
 * Runs a program as a child whose standard streams are files in a temporary directory, so much
 * output cannot block it and can still be read after its end. The constructor prepares all it can
 * before the fork. Running reaps the child and keeps its status, and the other methods learn
 * through it whether the child still lives. RunCommand wraps this for programs that simply run to
 * their end.
 */
#include "testkit/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/text.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::testkit {
namespace {

// A name with a slash is taken as it stands. Otherwise the first directory that has an executable
// of that name wins, with /usr/sbin tried last.
std::string FindProgram(const std::string& name, const std::string& path) {
  if (base::Contains(name, "/")) return name;
  for (const std::string& directory : base::SplitCopy(path + ":/usr/sbin", ':')) {
    std::string program = base::JoinPath(directory, name);
    if (access(program.c_str(), X_OK) == 0) return program;
  }
  throw std::runtime_error(name + " is not installed");
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// null at the end is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> command, const base::Environment& environment,
                           std::string_view input) {
  base::Environment merged = environment;
  // insert keeps an entry that is already there, so `environment` wins over what is inherited.
  for (const auto& variable : base::ReadEnvironment()) {
    if (!variable.first.starts_with("JZ_")) merged.insert(variable);
  }
  std::vector<std::string> variables;
  for (const auto& [name, value] : merged) variables.push_back(name + "=" + value);

  // Looked up after `variables` is built, as merged["PATH"] adds an empty entry if there is none.
  const std::string program = FindProgram(command.front(), merged["PATH"]);
  const auto arguments = Pointers(command);
  const auto entries = Pointers(variables);
  const base::FileDescriptor streams[] = {
      Must(base::FileDescriptor::Open(files_.Write("stdin", input), O_RDONLY)),
      Must(base::FileDescriptor::Open(files_.Write("stdout", ""), O_WRONLY | O_APPEND)),
      Must(base::FileDescriptor::Open(files_.Write("stderr", ""), O_WRONLY | O_APPEND))};

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(Error::FromErrno("fork", program).Message());
  // Only system calls from here to execve: another thread may have held a lock, such as the
  // allocator's, at the moment of the fork.
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int fd = 0; fd < 3; ++fd) dup2(streams[fd].Get(), fd);
    close_range(3, ~0U, 0);
    execve(program.c_str(), arguments.data(), entries.data());
    // Reached only if execve fails. _exit skips the exit handlers and buffered output copied from
    // the parent.
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (!Running()) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

void ChildProcess::Signal(int number) {
  // Once the child is reaped its number may belong to another process, so it is not signalled
  // then.
  if (Running()) kill(pid_, number);
}

bool ChildProcess::Running() {
  // A child can be reaped only once, so the status is kept and waitpid is not asked again. Death
  // by SIGKILL gives 128 + 9 = 137.
  if (int status = 0; !status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return !status_;
}

int ChildProcess::Wait() {
  if (!WaitFor([&] { return !Running(); })) {
    throw std::runtime_error("the program did not end:\n" + Stdout() + Stderr());
  }
  return *status_;
}

bool ChildProcess::WaitForOutput(std::string_view text) {
  const auto seen = [&] {
    return base::Contains(Stdout(), text) || base::Contains(Stderr(), text);
  };
  // The output is searched once more at the end, so text written just before the program ended
  // still counts.
  return WaitFor([&] { return !Running() || seen(); }) && seen();
}

std::string RunCommand(std::vector<std::string> command, std::string_view input) {
  ChildProcess child(command, {}, input);
  if (const int status = child.Wait(); status != 0) {
    throw std::runtime_error(fmt::format("{} ended with status {}:\n{}{}", base::Join(command, " "),
                                         status, child.Stdout(), child.Stderr()));
  }
  return child.Stdout();
}

}  // namespace marrowgate::testkit
