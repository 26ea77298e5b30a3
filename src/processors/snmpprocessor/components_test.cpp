/*
 * Checks what NewCachedComponents builds when enrichment is off and the enumeration path does not
 * exist: construction still succeeds, no enricher or cache metric appears, and the load error goes
 * to standard output, which is why the call is wrapped in a capture.
 */
#include "processors/snmpprocessor/components.h"

#include <gmock/gmock.h>

#include "testkit/results.h"

namespace marrowgate::snmpprocessor {
namespace {

TEST(NewCachedComponents, WithoutEnrichmentNoEnricherIsBuiltAndBadEnumerationsAreOnlyPrinted) {
  jzdata::Options options = jzdata::NewSnmpDataOptions(jzdata::ProcessorConf::Defaults());
  options.Enrich.Enable = false;
  options.Snmp->EnumPath = "/nowhere";
  metrics::Provider metrics("talvenor", "test");
  const ciscoqoscache::CiscoQosCache qos;

  testing::internal::CaptureStdout();
  const auto components = testkit::Must(NewCachedComponents(options, metrics, qos));
  const std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(components->EnrichIPaddr, nullptr);
  EXPECT_EQ(components->EnrichNetif, nullptr);
  EXPECT_THAT(metrics::Exposition(metrics.Gather()), testing::Not(testing::HasSubstr("cache_")));
  // The expected text stops at the colon, so whatever reason follows it is not pinned.
  EXPECT_THAT(printed, testing::HasSubstr("error loading SNMP enumerations: failed to find SNMP "
                                          "bitmap enumeration definitions in /nowhere: "));
}

}  // namespace
}  // namespace marrowgate::snmpprocessor
