/*
 * Feeds raw values to element codes and compares the fields that come out, where "x" stands for
 * the element's own name and an empty text for no output.
 */
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

using namespace std::chrono_literals;

TEST(FlowExports, HeadersAndMetadata) {
  // Identifiers appear only with kAllIDs, so 403 expects no "x.algo.id" and the speed 9 no
  // "x.speed".
  ExpectCases({
      {404, 5U, R"(x.type="netflow" x.version.name="Netflow v5" x.version.ver=5)"},
      {403, 0x4064U, R"(x.algo.name="Deterministic" x.interval.packets=100)"},
      {311, 4U, "x.bw=100000000000 x.speed=4", kAllIDs},
      {311, 9U, "x.bw=int:0"},
  });
}

TEST(FlowExports, CloudLogs) {
  // The half second makes the precision visible: it survives in the count for 1087 and is cut off
  // at 1 s for 1090.
  const base::Time start(1'542'110'405'500ms);
  ExpectCases({
      {35, 123U, "flow.export.host.name=123 x=123"},
      {37, 5U,
       R"(flow.export.type="aws_vpc_flow_log" flow.export.version.name="AWS VPC Flow Log v5" )"
       "flow.export.version.ver=5"},
      {1087, start, "x=1542110405500"},
      {1090, start, "flow.collect.timestamp=1542110405 x=1542110405", {.TimestampPrecision = 1s}},
      {1088, "00224871C205FF", R"(x.addr="00:22:48:71:c2:05")"},
      {1088, "00224871C20", ""},
      {1089, "/a/b/NSG1", R"(flow.export.host.name="NSG1" x="/a/b/NSG1")"},
      {1089, "NSG1", R"(flow.export.host.name="NSG1" x="NSG1")"},
      {1091, jzdata::FlowDirection{1}, R"(x="Egress")"},
      {1091, jzdata::FlowDirection{-1}, R"-(x="FlowDirection(-1)")-"},
      {1091, 1, ""},
      {1092, jzdata::FlowState{4}, R"-(x="FlowState(4)")-"},
      {1093, jzdata::FlowEncryption{7}, R"(x="fallback")"},
  });
}

}  // namespace
}  // namespace marrowgate::translate
