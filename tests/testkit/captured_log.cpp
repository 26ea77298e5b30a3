/*
 * Gathers a logger's lines in one guarded string, so that a test can search it or wait for text
 * while other threads log.
 */
#include "testkit/captured_log.h"

#include "logger/core.h"
#include "testkit/wait.h"

namespace marrowgate::testkit {

// The callback holds its own share of the string, so a logger that outlives this object still has
// somewhere to write.
CapturedLog::CapturedLog()
    : text_(std::make_shared<base::Guarded<std::string>>()),
      logger_(std::make_shared<logger::Core>(logger::CoreOptions{
          .Level = logger::Level::Debug,
          .Complete = [text = text_](std::string_view line) { *text->Lock() += line; }})) {}

int CapturedLog::Count(std::string_view text) const {
  const auto log = text_->Lock();
  int count = 0;
  // Matches do not overlap: "aa" counts once in "aaa".
  for (size_t at = 0; (at = log->find(text, at)) != log->npos; at += text.size()) ++count;
  return count;
}

bool CapturedLog::WaitFor(std::string_view text, int count) const {
  return testkit::WaitFor([&] { return Count(text) >= count; });
}

}  // namespace marrowgate::testkit
