/*
 * Wraps each record in a JSON envelope and posts the collected lines to the bulk path of an
 * address. Build puts an Encoder and a bound BuildHttpRequest into the output's options. The batch
 * workers call the first for each record, and the connection workers call the second for each
 * finished body.
 */
#include "outputs/cribl/cribl.h"

#include "jzdata/json_encoder.h"
#include "outputs/schemamap/drop_list.h"

namespace marrowgate::cribl {
namespace {

struct Encoder {
  Result<> operator()(jzdata::Record& record, base::Buffer& body) {
    record.MergeTags();
    // Drops come after the merge, so they reach merged tags too, and before the record type is
    // set, so a drop list cannot remove that.
    Drops.Apply(record.Fields);
    httpoutput::SetRecordType(record);
    // If the encoding fails, these bytes stay behind in the body, and the caller cuts them off.
    body.Append(R"({"_raw":)");
    RETURN_IF_ERROR(Json.AppendFlat(body, record.Fields), "error while marshalling json");
    body.Append('}');
    return {};
  }

  schemamap::DropList Drops;
  jzdata::JsonEncoder Json;
};

Result<httpclient::Request> BuildHttpRequest(const Conf& conf, std::string_view address,
                                             std::string_view body) {
  const std::string url = httpclient::MakeURL(conf.TLSEnable, address, "/cribl/_bulk");
  ASSIGN_OR_RETURN(httpclient::Request request, httpclient::NewRequest("POST", url, body),
                   "error while creating a new request");
  request.SetHeader("Authorization", conf.Token);
  return request;
}

}  // namespace

conf::Settings Conf::Rows() {
  return LineRows({
      .Addresses = "127.0.0.1:10080",
      .TLSEnable = "true",
      .Print = conf::kShown.Except(conf::kKestralePelmora),
      .Pools = conf::kHidden,
      .AfterAddresses = {{"token", CONF_MEMBER(Token), "", "required_if=Enable true",
                          conf::kMasked.Except(conf::kKestralePelmora)}},
  });
}

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf,
                      jzdata::OutputStreamManager& streams, metrics::Provider& provider,
                      const logger::Logger& log) {
  // Returning before Subscribe leaves a disabled output without a stream.
  if (!conf.Enable) return nullptr;
  const Encoder encoder{schemamap::DropList(conf.DropFields)};
  // bind_front stores its own copy of conf, so later requests do not depend on the caller's
  // object.
  const httpoutput::Options options =
      LineOptions("cribl", confNamespace, conf, {encoder, std::bind_front(BuildHttpRequest, conf)});
  return NewHttpOutput(options, streams.Subscribe(options.Name), provider, log);
}

}  // namespace marrowgate::cribl
