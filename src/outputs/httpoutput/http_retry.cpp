#include "outputs/httpoutput/http_retry.h"

#include "base/json.h"
#include "base/text.h"
#include "base/thread.h"

namespace marrowgate::httpoutput {
namespace {

constexpr std::chrono::minutes kReportInterval(1);
constexpr size_t kMarkerReach = 40;
constexpr size_t kReportedItems = 5;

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

Result<> HTTPRetry::Do(const httpclient::Client& client, const httpclient::Request& request,
                       const std::stop_token& stop) {
  for (int64_t attempt = 1;; ++attempt) {
    if (attempt > 1) {
      log_.Info("retrying request",
                {{"attemptCount", attempt}, {"address", request.Url().String()}});
    }
    const Result<httpclient::Response> response = client.Do(request, stop);
    // The receiver has answered, so it may have stored the body: a retry could store it twice.
    if (!response && response.error().Is(std::errc::bad_message)) {
      return Wrap(response.error(), "error extracting response body");
    }
    const Result<> checked = strategy_.CheckResponseForFailure(response);
    if (checked || !strategy_.ShouldRetry(attempt, checked.error()) ||
        !base::SleepWithContext(stop, strategy_.CalculateNextWaitInterval(attempt))) {
      if (response) LogErrorsIfAny(response->Body);
      return checked;
    }
  }
}

void HTTPRetry::LogErrorsIfAny(std::string_view body) {
  if (!base::Contains(body.substr(0, kMarkerReach), R"("errors":true)")) return;
  const base::Instant now = base::Clock::now();
  if (now < nextReport_) return;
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
