/*
 * Turns two HTTP requests into messages for the SNMP side, and the outcome into a status.
 * ApplyDefinitions pushes a request that carries a promise and waits for its answer, while
 * RediscoverDevice reads a device from the body, pushes a signal and reports success as soon as
 * that is queued. Both give up with 408 once InputTimeout has passed.
 */
#include "base/json.h"
#include "base/text.h"
#include "shell/api/handlers.h"

namespace marrowgate::api {
namespace {

namespace json = boost::json;
using httpserver::Response;

Result<snmptype::DeviceID> ReadDevice(std::string_view body) {
  const auto wrongType = [](std::string_view field) {
    return Fail("Wrong Type provided for field {}", field);
  };
  if (base::Trim(body).empty()) return Fail("EOF");
  // What follows the first value is not read.
  ASSIGN_OR_RETURN(const json::value document, base::ParseJson(body, base::JsonTail::Ignored));
  snmptype::DeviceID device;
  if (document.is_null()) return device;
  if (!document.is_object()) return wrongType("");
  for (const auto& [key, value] : document.get_object()) {
    // Keys match in any letter case. A null value fails both type checks and keeps the default,
    // while 161.0 is no int64 and 70000 does not fit uint16_t, so those two end as a wrong type.
    const std::string field = base::ToLower(key);
    if (field != "ip" && field != "port") return Fail("json: unknown field {}", base::Quote(key));
    if (field == "ip" && value.is_string()) {
      device.IP = value.get_string();
    } else if (field == "port" && value.is_int64() && std::in_range<uint16_t>(value.get_int64())) {
      device.Port = static_cast<uint16_t>(value.get_int64());
    } else if (!value.is_null()) {
      return wrongType(field);
    }
  }
  return device;
}

Response Timeout() { return {408, "timeout"}; }

}  // namespace

Response ApplyDefinitions(const Call& call) {
  // One deadline covers both the push and the wait, so a slow push leaves less time for the
  // answer.
  const base::Instant deadline = base::Clock::now() + call.Services.InputTimeout;
  snmptype::ApplyDefinitionsRequest request{.Force =
                                                call.Request.Query("force_rediscovery") == "true"};
  // The future has to be taken before the move, which carries the promise away with the request.
  auto answer = request.Answer.get_future();
  if (!call.Services.ApplyDefinitions.Push(std::move(request), {call.Request.Stop, deadline}) ||
      answer.wait_until(deadline) != std::future_status::ready) {
    return Timeout();
  }
  const Result<> applied = answer.get();
  return applied ? Response{200, "applied definitions"} : Response{400, applied.error().Message()};
}

Response RediscoverDevice(const Call& call) {
  if (call.Request.Header("content-type") != "application/json") {
    return {415, "Content-Type header is not application/json"};
  }
  const auto device = ReadDevice(call.Request.Body);
  if (!device) return {400, fmt::format("Bad Request. {}", device.error())};
  const base::Patience patience(call.Request.Stop, base::Clock::now() + call.Services.InputTimeout);
  if (!call.Services.ControlSignals.Push({*device, snmptype::ControlSignalType::DeviceRediscover},
                                         patience)) {
    return Timeout();
  }
  return {200, "device rediscovery initiated"};
}

}  // namespace marrowgate::api
