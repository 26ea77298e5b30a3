/*
 * Encodes records as stamped JSON documents, optionally under ECS names, and posts them to the
 * root path of an address. Build makes one DocumentPreparer from the settings and hands it over
 * inside the Encoder, together with a request builder that holds its own copy of the settings. For
 * each record the Encoder merges, stamps, drops and renames in a fixed order, and only then
 * writes.
 */
#include "outputs/generic_http/generic_http.h"

#include "http/httpclient/auth.h"
#include "jzdata/json_encoder.h"
#include "outputs/schemamap/document.h"

namespace marrowgate::generic_http {
namespace {

struct Encoder {
  Result<> operator()(jzdata::Record& record, base::Buffer& body) {
    record.MergeTags();
    // Read before the drops, so that a record is still stamped from a timestamp field that the
    // drop list removes.
    const schemamap::Timestamp timestamp = Preparer.ExtractTimestampFromRecord(record.Fields);
    Preparer.Drops().Apply(record.Fields);  // under their own names now, under ECS names later
    // Set after the first drops, which therefore cannot remove it. Under ECS the later round still
    // can.
    httpoutput::SetRecordType(record);
    Preparer.PreprocessRecordForES(record.Fields, timestamp);
    const Result<> written = Json.AppendFlat(body, record.Fields);
    // Whatever was written before the failure is left in the body, and the caller truncates it.
    if (!written) return Fail("error while marshaling to json - {}", written.error());
    return {};
  }

  schemamap::DocumentPreparer Preparer;
  jzdata::JsonEncoder Json;
};

Result<httpclient::Request> BuildHttpRequest(const Conf& conf, std::string_view address,
                                             std::string_view body) {
  auto request =
      httpclient::NewRequest("POST", httpclient::MakeURL(conf.TLSEnable, address, "/"), body);
  if (!request) return Fail("error while creating new request - {}", request.error());
  request->SetHeader("Content-Type", "application/json");
  // Both default to empty, and the request then carries no Authorization header.
  httpclient::ApplyRequestAuth(*request, {.Password = conf.Password, .Username = conf.Username});
  return request;
}

}  // namespace

conf::Settings Conf::Rows() {
  using conf::kShown;
  return LineRows({
      .Addresses = "127.0.0.1:8888",
      .TLSEnable = "false",
      .AfterEnable = {{"ecs.enable", CONF_MEMBER(ECSEnable), "false", "", kShown}},
      .AfterAddresses = {{"username", CONF_MEMBER(Username), "", "", kShown},
                         {"password", CONF_MEMBER(Password), "", "", conf::kMasked}},
      .AfterDropFields = {{"timestamp.source", CONF_MEMBER(TimestampSource), "collect",
                           "required_if=Enable true,oneof=start end export collect", kShown}},
  });
}

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf,
                      jzdata::OutputStreamManager& streams, std::string_view collectorVersion,
                      metrics::Provider& provider, const logger::Logger& log) {
  // A disabled output never subscribes, so no records queue up for it.
  if (!conf.Enable) return nullptr;
  const schemamap::DocumentPreparer preparer({.ECSEnable = conf.ECSEnable,
                                              .TimestampPrecision = conf.TimestampPrecision,
                                              .TimestampSource = conf.TimestampSource,
                                              .DropFields = conf.DropFields,
                                              .CollectorVersion = collectorVersion});
  // The name in these options also selects the stream to subscribe to, so they are built first.
  const httpoutput::Options options =
      LineOptions("generic_http", confNamespace, conf,
                  {Encoder{preparer}, std::bind_front(BuildHttpRequest, conf)});
  return NewHttpOutput(options, streams.Subscribe(options.Name), provider, log);
}

}  // namespace marrowgate::generic_http
