#pragma once

#include <string>
#include <string_view>

#include "conf/setting.h"
#include "outputs/httpoutput/line_output.h"

/// Posts records to Splunk's HTTP Event Collector.
namespace marrowgate::splunk {

/// The section "output.splunk.hec".
struct Conf : httpoutput::LineConf {
  conf::Settings Rows();

  bool CIMEnable = false;
  std::string HECToken;
  std::string TimestampPrecision;  ///< no setting: the processor's
};

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf,
                      jzdata::OutputStreamManager& streams, metrics::Provider& provider,
                      const logger::Logger& log);

}  // namespace marrowgate::splunk
