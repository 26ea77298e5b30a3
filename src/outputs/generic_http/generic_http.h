#pragma once

#include <string>
#include <string_view>

#include "conf/setting.h"
#include "outputs/httpoutput/line_output.h"

/// Posts records to any receiver of newline-separated JSON.
namespace marrowgate::generic_http {

/// The section "output.generic.http".
struct Conf : httpoutput::LineConf {
  conf::Settings Rows();

  bool ECSEnable = false;
  std::string Username;
  std::string Password;
  std::string TimestampSource;
  std::string TimestampPrecision;  ///< no setting: the processor's
};

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf,
                      jzdata::OutputStreamManager& streams, std::string_view collectorVersion,
                      metrics::Provider& provider, const logger::Logger& log);

}  // namespace marrowgate::generic_http
