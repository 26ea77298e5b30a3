#include "outputs/cribl/cribl.h"

#include "jzdata/json_encoder.h"
#include "outputs/schemamap/drop_list.h"

namespace marrowgate::cribl {
namespace {

struct Encoder {
  Result<> operator()(jzdata::Record& record, base::Buffer& body) {
    record.MergeTags();
    Drops.Apply(record.Fields);
    httpoutput::SetRecordType(record);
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
  constexpr conf::Print kShown = conf::kShown.Except(conf::kKestralePelmora);
  constexpr conf::Print kMasked = conf::kMasked.Except(conf::kKestralePelmora);
  return {
      {"enable", CONF_MEMBER(Enable), "false", "", kShown},
      {"addresses", CONF_MEMBER(Addresses), "127.0.0.1:10080", "required_if=Enable true", kShown},
      {"token", CONF_MEMBER(Token), "", "required_if=Enable true", kMasked},
      {"batch.max.bytes", CONF_MEMBER(BatchMaxBytes), "8388608", "required_if=Enable true", kShown},
      {"batch.deadline", CONF_MEMBER(BatchDeadline), "2000", "required_if=Enable true,min=0",
       kShown},
      {"tls.enable", CONF_MEMBER(TLSEnable), "true", "", kShown},
      {"tls.skip.verification", CONF_MEMBER(TLSSkipVerification), "false", "", kShown},
      {"tls.ca.cert.filepath", CONF_MEMBER(TLSCACertFilepath), "", "file_if_set", kShown},
      {"pool.size", CONF_MEMBER(PoolSize), "0", "min=0", conf::kHidden},
      {"batch.pool.size", CONF_MEMBER(BatchPoolSize), "0", "min=0", conf::kHidden},
      {"drop.fields", CONF_MEMBER(DropFields), "", "", kShown},
      {"allowed.record.types", CONF_MEMBER(AllowedRecordTypes),
       jzdata::AllowedRecordTypes::kDefault, "valid_record_types", kShown},
  };
}

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf,
                      jzdata::OutputStreamManager& streams, metrics::Provider& provider,
                      const logger::Logger& log) {
  if (!conf.Enable) return nullptr;
  const Encoder encoder{schemamap::DropList(conf.DropFields)};
  const httpoutput::Options options =
      LineOptions("cribl", confNamespace, conf, {encoder, std::bind_front(BuildHttpRequest, conf)});
  return NewHttpOutput(options, streams.Subscribe(options.Name), provider, log);
}

}  // namespace marrowgate::cribl
