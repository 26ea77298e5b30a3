/*
 * Appends lines to a log file and renames it to a timestamped backup before a line would take it
 * past its limit. Write opens and rotates under the lock of current_. Each successful Open also
 * posts a request to the tidier thread, which removes or compresses backups. Tidy uses only the
 * constant options and the directory, so it takes no lock.
 */
#include "logger/rotating_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/files.h"
#include "base/gzip.h"
#include "base/text.h"
#include "base/time_text.h"

namespace marrowgate::logger {
namespace {

constexpr unsigned kFileMode = 0600;

bool SameButForDigits(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](char x, char y) { return x == y || (base::IsDigit(x) && base::IsDigit(y)); });
}

void Compress(const std::string& path) {
  const auto content = base::ReadFile(path);
  // The plain file goes only once its compressed copy is in place; after a failure it stays for a
  // later pass.
  if (content && base::ReplaceFile(path + ".gz", base::Gzip(*content), kFileMode)) {
    unlink(path.c_str());
  }
}

}  // namespace

// tidier_ is the last member, so the options and the queue exist before the thread starts and
// outlive it. Closing the queue in the destructor ends the loop.
RotatingFile::RotatingFile(RotationOptions options)
    : options_(std::move(options)), tidier_(base::StartThread("log-tidier", [this](auto) {
        while (tidyRequests_.Pop()) Tidy();
      })) {}

Result<> RotatingFile::Write(std::string_view line) {
  const auto current = current_.Lock();
  if (!current->File) RETURN_IF_ERROR(Open(*current));
  // An empty file takes a line of any length, since rotating could not make room for it.
  if (current->Size > 0 && current->Size + line.size() > options_.MaxBytes) {
    RETURN_IF_ERROR(Rotate(*current));
  }
  current->Size += line.size();
  return base::WriteAll(current->File.Get(), line, options_.Path);
}

Result<> RotatingFile::Open(Current& current) {
  RETURN_IF_ERROR(base::MakeDirectories(base::DirName(options_.Path), 0755));
  ASSIGN_OR_RETURN(current.File, base::FileDescriptor::Open(
                                     options_.Path, O_WRONLY | O_CREAT | O_APPEND, kFileMode));
  // Content from an earlier run counts towards the limit.
  current.Size = std::max<off_t>(lseek(current.File.Get(), 0, SEEK_END), 0);
  // One waiting request is enough, because a pass looks at the whole directory.
  tidyRequests_.TryPush(true);
  return {};
}

Result<> RotatingFile::Rotate(Current& current) {
  // If a step below fails, File stays empty and the next Write opens the file again.
  current.File = {};
  // Names carry milliseconds, so two rotations within one would otherwise share a name and the
  // rename would replace the first backup.
  current.RotatedAt =
      std::max(base::Now(), current.RotatedAt + base::Millis(1));  // a name of its own
  if (rename(options_.Path.c_str(), BackupPath(current.RotatedAt).c_str()) != 0 &&
      errno != ENOENT) {
    return Fail(Error::FromErrno("rename", options_.Path));
  }
  return Open(current);
}

std::string RotatingFile::BackupPath(base::Time time) const {
  const std::filesystem::path path = options_.Path;
  return base::JoinPath(
      base::DirName(options_.Path),
      fmt::format("{}-{}.{:03}{}", path.stem().native(), base::FormatUtc(time, "%Y-%m-%dT%H-%M-%S"),
                  base::UnixMillis(time) % 1000, path.extension().native()));
}

// The names of rotated files sort by their time.
void RotatingFile::Tidy() const {
  const std::string directory = base::DirName(options_.Path);
  // This name serves twice: as the pattern of a backup's name and, compared as text, as the age
  // limit.
  const std::string oldest =
      base::BaseName(BackupPath(std::max(base::Now() - options_.MaxAge, base::Time())));
  const std::string stem = std::filesystem::path(options_.Path).stem();
  auto names = base::ListDirectory(directory).value_or(std::vector<std::string>());
  // The newest names must come first, so that the count below spares them.
  std::ranges::reverse(names);

  int64_t kept = 0;
  for (const std::string& name : names) {
    const bool compressed = name.ends_with(".gz");
    const std::string plain = name.substr(0, name.size() - (compressed ? 3 : 0));
    // The stem is compared exactly because it may hold digits itself: "app1" and "app2" can share
    // a directory. The live file has no timestamp and fails the pattern.
    if (!name.starts_with(stem) || !SameButForDigits(plain, oldest)) continue;
    const bool tooMany = options_.MaxBackups > 0 && ++kept > options_.MaxBackups;
    const bool tooOld = options_.MaxAge > base::Duration::zero() && plain < oldest;
    const std::string path = base::JoinPath(directory, name);
    if (tooMany || tooOld) {
      unlink(path.c_str());
    } else if (options_.Compress && !compressed) {
      Compress(path);
    }
  }
}

}  // namespace marrowgate::logger
