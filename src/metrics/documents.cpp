/*
 * Turns the text of a metrics page into a list of JSON usage documents. GetMetricsDocuments parses
 * the page into families, which a Report keeps, and runs one Generator after another: first the
 * one for app_info, then those of kGenerators. A Generator makes a document for each sample of its
 * first source, and finds the figures of its other sources by matching labels. Describe gathers
 * the fields, and InOrder then sorts them by kKeys and drops what is zero or empty. Without
 * app_info on the page there are no documents at all.
 */
#include "metrics/documents.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>

#include "base/text.h"
#include "metrics/page.h"

namespace marrowgate::metrics {
namespace {

namespace json = boost::json;
using Sample = prometheus::ClientMetric;

// The keys of a document, in their order. Those that are zero or empty are left out.
constexpr std::string_view kKeys =
    "application record_type instance_name metric_value run_id os cpus arch env hostname port "
    "packet_queue_util packets_received_total bytes_received_total record_queue_util topic "
    "client_id consumer_group message_type messages_consumed_total consumer_errored_total "
    "records_sent_total namespace messages_sent_total messages_errored_total "
    "records_received_total bulk_requests_total bulk_requests_errored_total records_errored_total "
    "cache_name cache_entries_total cache_hits_total cache_misses_total "
    "flow_processor_packets_total flow_processor_records_total flow_processor_burst_total "
    "flow_processor_errored_records_total collector_version";
// These appear as "" when they have no value, where another key would be left out.
constexpr std::string_view kAlwaysWritten[] = {"application", "record_type", "instance_name",
                                               "collector_version"};

// The label is on the left and the document key on the right. Two are renamed: output becomes
// record_type, and version becomes collector_version.
constexpr std::pair<std::string_view, std::string_view> kTextLabels[] = {
    {"application", "application"},
    {"consumer_group", "consumer_group"},
    {"topic", "topic"},
    {"client_id", "client_id"},
    {"namespace", "namespace"},
    {"output", "record_type"},
    {"os", "os"},
    {"arch", "arch"},
    {"env", "env"},
    {"hostname", "hostname"},
    {"message_type", "message_type"},
    {"instance_name", "instance_name"},
    {"cache_name", "cache_name"},
    {"version", "collector_version"}};
// Parsed as decimal numbers, so the label cpus="8" is written as 8 without quotes.
constexpr std::string_view kIntegerLabels[] = {"port", "cpus"};

// Says that the figure of a sample in Family is written under Key. Both are empty in the unused
// places of Generator::Sources.
struct Source {
  std::string_view Family;
  std::string_view Key;
};

// Applies when KeyFamily has samples, but makes nothing unless its named sources all have some
// too. KeyFamily need not be the first source: for flow_processor it is
// flow_processor_records_total, while the documents come from the samples of record_queue_util.
struct Generator {
  std::string_view KeyFamily;
  std::string_view RecordType;  // empty where a label gives it
  Source Sources[5];            // each sample of the first makes a document
};

// The first that is present names the application.
constexpr Generator kGenerators[] = {
    {"udp_server_packets_received_total",
     "udp_server",
     {{"udp_server_packets_received_total", "packets_received_total"},
      {"udp_server_bytes_received_total", "bytes_received_total"},
      {"udp_server_packet_queue_util", "packet_queue_util"}}},
    {"outputs_records_sent_total",
     "",
     {{"outputs_records_sent_total", "records_sent_total"},
      {"outputs_records_received_total", "records_received_total"},
      {"outputs_records_errored_total", "records_errored_total"},
      {"outputs_bulk_requests_total", "bulk_requests_total"},
      {"outputs_bulk_requests_errored_total", "bulk_requests_errored_total"}}},
    {"messages_consumed",
     "kafka_consumer",
     {{"messages_consumed", "messages_consumed_total"},
      {"consumer_errors", "consumer_errored_total"}}},
    {"kafka_producer_messages_sent_total",
     "kafka_producer",
     {{"kafka_producer_messages_sent_total", "messages_sent_total"},
      {"kafka_producer_messages_errored_total", "messages_errored_total"}}},
    {"flow_processor_records_total",
     "flow_processor",
     {{"record_queue_util", "record_queue_util"},
      {"flow_processor_packets_total", "flow_processor_packets_total"},
      {"flow_processor_records_total", "flow_processor_records_total"},
      {"flow_processor_burst_total", "flow_processor_burst_total"},
      {"flow_processor_errored_records_total", "flow_processor_errored_records_total"}}},
    {"cache_entries_total",
     "cache",
     {{"cache_entries_total", "cache_entries_total"},
      {"cache_hits_total", "cache_hits_total"},
      {"cache_misses_total", "cache_misses_total"}}},
};
// Stands apart from kGenerators, which SetApplication searches for the name of the application.
// Describe recognises this one by its address, so passing a copy would skip that search.
constexpr Generator kAppInfo = {"app_info", "app_info", {{"app_info", "metric_value"}}};

void LogParseError(const logger::Logger& log, const Error& error) {
  log.Error("[metrics]: failed to parse metrics",
            {{"code", "metrics/parse-error"}, {"reason", error}});
}

const std::string* FindLabel(const Sample& sample, std::string_view name) {
  const auto label = std::ranges::find(sample.label, name, &Sample::Label::name);
  return label == sample.label.end() ? nullptr : &label->value;
}

// A label that one side lacks does not count. So outputs_bulk_requests_total, which has no
// record_type, agrees with a sample of outputs_records_sent_total from the same output. Two
// samples without a common label name agree as well.
bool AgreeOnSharedLabels(const Sample& a, const Sample& b) {
  return std::ranges::all_of(a.label, [&](const Sample::Label& label) {
    const std::string* other = FindLabel(b, label.name);
    return !other || *other == label.value;
  });
}

json::value Figure(std::string_view key, const Sample& sample) {
  // A sample carries a counter or a gauge, and the value of the other stays 0, so the sum is
  // whichever is set.
  const double value = sample.counter.value + sample.gauge.value;
  // Written as a negation so that NaN is caught too. Infinities and magnitudes from 2^63 upwards
  // also give 0, because casting a value outside the range of int64_t is undefined.
  if (!(std::abs(value) < 0x1p63)) return 0;
  // A utilisation keeps its fraction, as in 0.75, while other figures are cut to integers, 2.9 to
  // 2. A utilisation of zero is made an integer as well, because InOrder compares with the integer
  // 0, and Boost.JSON does not hold a double equal to an integer.
  return key.ends_with("_util") && value != 0 ? json::value(value)
                                              : json::value(static_cast<int64_t>(value));
}

// Walks kKeys and not the fields, so a field whose key is not listed there is lost. A new field
// has to be added in both places.
json::object InOrder(const json::object& fields) {
  json::object document;
  for (const std::string_view key : base::Split(kKeys, ' ')) {
    const json::value* value = fields.if_contains(key);
    if (value && *value != 0 && *value != "") {
      document[key] = *value;
    } else if (std::ranges::count(kAlwaysWritten, key) > 0) {
      document[key] = "";
    }
  }
  return document;
}

// Samples returns spans into families_, which is const, so they stay valid as long as the report.
// The logger is held by reference and must outlive it.
class Report {
 public:
  Report(std::vector<MetricFamily> families, const logger::Logger& log)
      : families_(std::move(families)), log_(log) {}

  void Generate(const Generator& generator, json::array& documents) const {
    // An empty Family is an unused place in Sources and does not count as missing.
    const auto missing = [this](const Source& s) {
      return !s.Family.empty() && Samples(s.Family).empty();
    };
    // A module without its key family is passed over silently, while one with only part of its
    // families is logged below.
    if (Samples(generator.KeyFamily).empty()) return;
    // app_info is required for the other generators too, because Describe takes the front of its
    // samples for the run_id.
    if (missing(kAppInfo.Sources[0]) || std::ranges::any_of(generator.Sources, missing)) {
      return log_.Debug("failed to parse metrics", {{"code", "metrics/parse-error"},
                                                    {"reason", "no metrics found"},
                                                    {"metric", generator.KeyFamily}});
    }
    for (const Sample& sample : Samples(generator.Sources[0].Family)) {
      documents.push_back(InOrder(Describe(generator, sample)));
    }
  }

 private:
  std::span<const Sample> Samples(std::string_view name) const {
    const auto family = std::ranges::find(families_, name, &MetricFamily::name);
    return family == families_.end() ? std::span<const Sample>() : family->metric;
  }

  json::object Describe(const Generator& generator, const Sample& sample) const {
    json::object fields = LabelFields(sample);
    for (const auto& [family, key] : generator.Sources) {
      const auto candidates = Samples(family);
      // The first sample that agrees is taken. Without one the key is not set, but the document is
      // still made.
      const auto partner = std::ranges::find_if(
          candidates, [&](auto& other) { return AgreeOnSharedLabels(sample, other); });
      if (partner != candidates.end()) fields[key] = Figure(key, *partner);
    }
    // This and the RecordType below come after the label fields, so they replace an application or
    // record_type that the labels gave.
    if (&generator == &kAppInfo) SetApplication(fields);
    if (const auto* run = FindLabel(Samples("app_info").front(), "run_id")) fields["run_id"] = *run;
    if (!generator.RecordType.empty()) fields["record_type"] = generator.RecordType;
    return fields;
  }

  json::object LabelFields(const Sample& sample) const {
    json::object fields;
    for (const auto& [label, key] : kTextLabels) {
      if (const auto* text = FindLabel(sample, label)) fields[key] = *text;
    }
    for (const std::string_view label : kIntegerLabels) {
      const auto* text = FindLabel(sample, label);
      // An absent label counts as 0, which InOrder leaves out. A malformed number is logged and
      // becomes 0 too, so it does not cost the whole document.
      const auto number = base::ParseDecimal<int64_t>(text ? *text : "0");
      if (!number) LogParseError(log_, number.error());
      fields[label] = number.value_or(0);
    }
    return fields;
  }

  // The first generator with samples settles the matter. If its first sample has no application
  // label, later generators are not tried and the field stays as the labels left it.
  void SetApplication(json::object& fields) const {
    for (const Generator& generator : kGenerators) {
      const auto samples = Samples(generator.KeyFamily);
      if (samples.empty()) continue;
      if (const auto* name = FindLabel(samples.front(), "application"))
        fields["application"] = *name;
      return;
    }
  }

  const std::vector<MetricFamily> families_;
  const logger::Logger& log_;
};

}  // namespace

json::array GetMetricsDocuments(std::string_view page, const logger::Logger& log) {
  json::array documents;
  auto families = ParsePage(page);
  if (!families) {
    LogParseError(log, families.error());
    return documents;
  }
  const Report report(std::move(*families), log);
  report.Generate(kAppInfo, documents);
  for (const Generator& generator : kGenerators) report.Generate(generator, documents);
  return documents;
}

}  // namespace marrowgate::metrics
