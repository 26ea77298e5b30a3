#pragma once

#include <string>
#include <string_view>

#include "conf/setting.h"
#include "outputs/httpoutput/line_output.h"

/// Posts records to a Cribl HTTP bulk source.
namespace marrowgate::cribl {

/// The section "output.cribl".
struct Conf : httpoutput::LineConf {
  conf::Settings Rows();

  std::string Token;
};

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf,
                      jzdata::OutputStreamManager& streams, metrics::Provider& provider,
                      const logger::Logger& log);

}  // namespace marrowgate::cribl
