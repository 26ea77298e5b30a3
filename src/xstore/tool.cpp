/*
 * Runs a program to its end with given text as its standard input, and turns a failed start or a
 * bad end into an Error. Bash puts the input into a memory file, hands its descriptor to Spawn and
 * waits for the child. A program that cannot be found is reported as exit status 127, and that
 * code travels as the error's cause, so IsMissingTool and ExplainMissingSops recognise it whatever
 * the message says.
 */
#include "xstore/tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "base/file_descriptor.h"

namespace marrowgate::xstore {
namespace {

constexpr int kNotFound = 127;

class ExitStatusCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "exit status"; }
  std::string message(int status) const override { return fmt::format("exit status {}", status); }
};

std::error_code ExitStatus(int status) {
  // Error codes are equal only if they share the same category object, so there must be just this
  // one; IsMissingTool compares against it.
  static const ExitStatusCategory category;
  return {status, category};
}

Failure Exited(int status) { return Fail(Error(ExitStatus(status).message(), ExitStatus(status))); }

// The result points into the strings themselves, so `texts` must outlive it and stay unchanged.
// The null at the end is what exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A file in memory has no name for others to open, and unlike a pipe it never blocks its writer.
Result<base::FileDescriptor> InputFile(std::string_view content) {
  base::FileDescriptor file(memfd_create("input", MFD_CLOEXEC));
  if (!file) return Fail(Error::FromErrno("memfd_create", ""));
  RETURN_IF_ERROR(base::WriteAll(file.Get(), content, "the tool's input"));
  // Writing left the offset at the end, and the child's descriptor shares that offset: without the
  // rewind it would read nothing.
  lseek(file.Get(), 0, SEEK_SET);
  return file;
}

Result<pid_t> Spawn(std::vector<std::string> command, const base::Environment& environment,
                    int input) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + '=' + value);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The actions run in order, so standard error follows standard output to /dev/null.
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);

  // Our threads block the shutdown signals, and the child must not inherit that.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  pid_t child = 0;
  // The error number is the return value, not errno. Both temporary pointer arrays live until the
  // call is over.
  const int failed =
      posix_spawnp(&child, command.front().c_str(), &files, &attributes, Pointers(command).data(),
                   entries.empty() ? environ : Pointers(entries).data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  // The search also ends with these two if PATH has an entry that is closed to us, or is a file.
  if (failed == ENOENT || failed == EACCES || failed == ENOTDIR) return Exited(kNotFound);
  if (failed) return Fail(Error::FromErrno("exec", command.front(), failed));
  return child;
}

}  // namespace

Result<> Bash(const std::string& tool, std::vector<std::string> arguments, const BashOpts& opts) {
  arguments.insert(arguments.begin(), tool);
  ASSIGN_OR_RETURN(const base::FileDescriptor input, InputFile(opts.Input));
  ASSIGN_OR_RETURN(const pid_t child, Spawn(std::move(arguments), opts.EnvVars, input.Get()));
  int status = 0;
  if (TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) < 0)
    return Fail(Error::FromErrno("wait for", tool));
  // The exit status has a meaning only if no signal ended the child, so this test comes first.
  if (WIFSIGNALED(status)) return Fail("ended by signal {}", WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return Exited(WEXITSTATUS(status));
  return {};
}

bool IsMissingTool(const Error& error) { return error.Cause() == ExitStatus(kNotFound); }

Error ExplainMissingSops(const Error& error) {
  if (!IsMissingTool(error)) return error;
  return Error(error.Message() + " ('sops' not installed or not in $PATH)", error.Cause());
}

base::Environment BaseEnvVars(base::Environment added) {
  base::Environment inherited = base::ReadEnvironment();
  for (const char* name : {"SOPS_AGE_RECIPIENTS", "SOPS_AGE_KEY_FILE", "SOPS_AGE_KEY"})
    inherited.erase(name);
  // Merging keeps the entries already there, so `added` wins, even with one of the three names
  // erased above.
  added.merge(inherited);
  return added;
}

}  // namespace marrowgate::xstore
