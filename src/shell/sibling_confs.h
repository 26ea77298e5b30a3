#pragma once

#include <string>
#include <vector>

#include "conf/setting.h"

// The sections of the trap and flow modules, as far as the other programs' defaults touch them.
// Each moves beside its module when that is written.
namespace marrowgate::shell {

struct TrapInputConf {
  conf::Settings Rows() {
    return {{"enable", CONF_MEMBER(Enable), "true", "",
             conf::kShown.Except(conf::kTalvenor | conf::kKestraleAll)}};
  }

  bool Enable = false;
};

struct TrapProcessorConf {
  conf::Settings Rows() {
    return {{"dsl.enable", CONF_MEMBER(DSLEnable), "true", "",
             conf::kShown.Except(conf::kTalvenor | conf::kKestraleAll)}};
  }

  bool DSLEnable = false;
  bool TrapEnable = true;
  int64_t PoolSize = 0;
};

struct FlowBenchmarkConf {
  conf::Settings Rows() {
    return {{"packet.filepath", CONF_MEMBER(PacketFilePath),
             "/etc/marrowgate/benchmark/flow/packets.txt", "", conf::kHidden}};
  }

  std::string PacketFilePath;
};

struct FlowServerConf {
  conf::Settings Rows() {
    constexpr conf::Print kPrint = conf::kShown.Except(conf::kTalvenor | conf::kMiravest);
    return {
        {"udp.enable", CONF_MEMBER(FlowInputEnableAll), "true", "", kPrint},
        {"udp.port", CONF_MEMBER(UDPPort), "2055,4739,6343,9995", "not_empty,multi_port", kPrint},
    };
  }

  bool FlowInputEnableAll = false;
  std::string UDPPort;
  std::vector<int> UDPPortPool;
};

}  // namespace marrowgate::shell
