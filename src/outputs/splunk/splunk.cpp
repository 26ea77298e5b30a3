/*
 * Supplies the shared HTTP line output with the parts that are particular to this collector: an
 * encoder, a request builder and a health check. The encoder turns each record into one JSON event
 * at the end of the body, and the request builder posts that body with the token. The same builder
 * with an empty body makes the probe, whose reply decides the health of an address. The request
 * builders hold their own copies of the configuration, so they do not depend on the caller's.
 */
#include "outputs/splunk/splunk.h"

#include "jzdata/json_encoder.h"
#include "outputs/schemamap/document.h"
#include "outputs/splunk/cim.h"

namespace marrowgate::splunk {
namespace {

struct Encoder {
  Result<> operator()(jzdata::Record& record, base::Buffer& body) {
    // Tags are merged first so that they are renamed and dropped like other fields. The drop list
    // runs after the renaming, so with the mapping on it has to name "bytes", not "flow.bytes".
    record.MergeTags();
    if (CIMEnable) ApplyCIMMapping(record.Fields, Precision);
    Drops.Apply(record.Fields);
    // Set after the drop list, so the event carries its record type even if the list names
    // "record.type".
    httpoutput::SetRecordType(record);
    body.Append(R"({"event":)");
    RETURN_IF_ERROR(Json.AppendFlat(body, record.Fields), "error while marshaling json");
    body.Append('}');
    return {};
  }

  // Build fills the first three members by position, so their order must match its braces.
  bool CIMEnable;
  base::Duration Precision;
  schemamap::DropList Drops;
  jzdata::JsonEncoder Json;
};

Result<httpclient::Request> BuildHttpRequest(const Conf& conf, std::string_view address,
                                             std::string_view body) {
  const std::string url = httpclient::MakeURL(conf.TLSEnable, address, "/services/collector");
  ASSIGN_OR_RETURN(httpclient::Request request, httpclient::NewRequest("POST", url, body),
                   "error while creating a new request");
  request.SetHeader("Authorization", "Splunk " + conf.HECToken);
  return request;
}

// Only a collector that accepts the token goes on to find that the probe has no events.
Result<> ResolveHealthCheck(const Result<httpclient::Response>& response) {
  // Must come before the general case, so that a reply whose body could not be read is not
  // reported as a request that could not be sent.
  if (!response && response.error().Is(std::errc::bad_message)) {
    return Wrap(response.error(), "error while reading response body");
  }
  if (!response) return Wrap(response.error(), "error while sending request");
  // The comparison is exact and ignores the status code. Even a reply of success fails the check,
  // since a probe without events should not succeed.
  if (response->Body == R"({"text":"No data","code":5})") return {};
  return Fail("unexpected healthcheck response body: {}", response->Body);
}

}  // namespace

conf::Settings Conf::Rows() {
  constexpr conf::Print kShown = conf::kShown.Except(conf::kKestralePelmora);
  return LineRows({
      .Addresses = "127.0.0.1:8088",
      .TLSEnable = "true",
      .Print = kShown,
      .Pools = conf::kHidden,
      .Order = httpoutput::LineRowOptions::PoolRowsAt::AfterTlsEnable,
      .AfterEnable = {{"cim.enable", CONF_MEMBER(CIMEnable), "false", "", kShown}},
      .AfterAddresses = {{"token", CONF_MEMBER(HECToken), "", "required_if=Enable true",
                          conf::kMasked.Except(conf::kKestralePelmora)}},
  });
}

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf,
                      jzdata::OutputStreamManager& streams, metrics::Provider& provider,
                      const logger::Logger& log) {
  if (!conf.Enable) return nullptr;
  const Encoder encoder{conf.CIMEnable, schemamap::PrecisionUnit(conf.TimestampPrecision),
                        schemamap::DropList(conf.DropFields)};
  httpoutput::Options options = LineOptions("splunk", confNamespace, conf,
                                            {encoder, std::bind_front(BuildHttpRequest, conf)});
  options.BatchWorkers = options.ConnectionWorkers;  // whatever "batch.pool.size" says
  options.HealthCheck = {
      [conf](std::string_view address) { return BuildHttpRequest(conf, address, {}); },
      ResolveHealthCheck};
  return NewHttpOutput(options, streams.Subscribe(options.Name), provider, log);
}

}  // namespace marrowgate::splunk
