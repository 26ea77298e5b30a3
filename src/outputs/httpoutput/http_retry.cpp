/*
 * Sends one request until the strategy accepts the answer, the attempts run out or a stop is
 * requested. Do keeps a history of verdicts, answers and pauses, and AwaitRetry reads it to decide
 * on another attempt and to wait before it. When the attempts end, the last answer is searched for
 * bulk errors, which a successful status can hide.
 */
#include "outputs/httpoutput/http_retry.h"

#include "base/json.h"
#include "base/text.h"
#include "base/thread.h"

namespace marrowgate::httpoutput {
namespace {

constexpr std::chrono::minutes kReportInterval(1);
constexpr size_t kMarkerReach = 40;
constexpr size_t kReportedItems = 5;

// A null parent, a non-object, an absent name and a JSON null all give nullptr, so calls can be
// nested without checks in between.
const boost::json::value* Member(const boost::json::value* parent, std::string_view name) {
  if (!parent || !parent->is_object()) return nullptr;
  const boost::json::value* member = parent->get_object().if_contains(name);
  return member && !member->is_null() ? member : nullptr;
}

// The first items of a bulk answer that carry an error, each as JSON.
std::vector<std::string> FailedItems(const boost::json::value& answer) {
  std::vector<std::string> failed;
  const boost::json::value* items = Member(&answer, "items");
  if (!items || !items->is_array()) return failed;
  for (const boost::json::value& item : items->get_array()) {
    if (Member(Member(&item, "index"), "error") || Member(Member(&item, "create"), "error")) {
      failed.push_back(base::MarshalJson(item).value_or("{}"));
      if (failed.size() == kReportedItems) break;
    }
  }
  return failed;
}

}  // namespace

Result<Response> HTTPRetry::Do(const httpclient::Client& client, const httpclient::Request& request,
                               const std::stop_token& stop) {
  for (Response history;;) {
    Result<httpclient::Response> answer = client.Do(request, stop);
    // The receiver has answered, so it may have stored the body: a retry could store it twice.
    if (!answer && answer.error().Is(std::errc::bad_message)) {
      return Wrap(answer.error(), "error extracting response body");
    }
    // The verdict must come before the answer is moved into the history. Both vectors grow by one
    // per attempt, so equal indexes mean the same attempt.
    history.HTTPResponseErrs.push_back(strategy_.CheckResponseForFailure(answer));
    auto& kept = history.HTTPResponses.emplace_back();
    if (answer) kept = std::move(*answer);
    if (!AwaitRetry(history, stop)) {
      if (kept) LogErrorsIfAny(kept->Body);
      return history;
    }
    log_.Info("retrying request",
              {{"attemptCount", history.TotalAttempts() + 1}, {"address", request.Url().String()}});
  }
}

// Returns false if no further attempt is to be made.
bool HTTPRetry::AwaitRetry(Response& history, const std::stop_token& stop) const {
  const int64_t attempt = history.TotalAttempts();
  // Success is tested first because error() may be read only from a failed verdict.
  if (history.Success() || !strategy_.ShouldRetry(attempt, history.FinalErr().error()))
    return false;
  if (!strategy_.ShouldWait()) return !stop.stop_requested();
  // Recorded before the sleep, so the pause is listed even if a stop cuts it short.
  history.WaitTimes.push_back(strategy_.CalculateNextWaitInterval(attempt));
  return base::SleepWithContext(stop, history.WaitTimes.back());
}

void HTTPRetry::LogErrorsIfAny(std::string_view body) {
  // A cheap test that spares parsing ordinary answers. The 13-byte marker must lie wholly within
  // the first 40 bytes, so it may start at offset 27 at the latest.
  if (!base::Contains(body.substr(0, kMarkerReach), R"("errors":true)")) return;
  const base::Instant now = base::Clock::now();
  if (now < nextReport_) return;
  // Set before parsing, so a body that cannot be parsed also uses up the minute.
  nextReport_ = now + kReportInterval;

  const Result<boost::json::value> answer = base::ParseJson(body);
  if (!answer) {
    log_.Error(
        "API returned 200, but the response body reported errors. Could not parse response body as "
        "a bulk API response.",
        {{"error", answer.error()}});
  } else if (const auto* errors = Member(&*answer, "errors"); errors && *errors == true) {
    log_.Error("API returned 200, but the response body reported errors",
               {{"failed_items", FailedItems(*answer)}});
  }
}

}  // namespace marrowgate::httpoutput
