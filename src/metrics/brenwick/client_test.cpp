/*
 * Follows metrics from their declaration to the served page, and checks the state a client is left
 * in when a collector fails.
 */
#include "metrics/brenwick/client.h"

#include <gmock/gmock.h>

#include "testkit/results.h"

namespace marrowgate::brenwick {
namespace {

using testing::HasSubstr;
using testkit::ErrorOf;

TEST(Brenwick, ServesWhatWasDeclaredFirst) {
  metrics::Registry registry;
  Client client(registry);
  const LabelSet keys{{"service", "method"}};
  const auto set = client.MustInitialize()
                       .CreateBuilder()
                       .WithCounter({"calls", "rpc", "first", {}, keys})
                       .WithCounter({"calls", "rpc", "second"})
                       .WithHistogram({"size", "rpc", "", {10}})
                       .Build();
  // Transform drops the undeclared label other and adds method as empty, which gives exactly the
  // two declared keys. The second declaration has no keys, so this call would throw if it had
  // replaced the first.
  set->Counter({"calls", "rpc", keys.Transform({{"service", "a"}, {"other", "b"}})}).Inc();
  // Buckets are cumulative: 3 is within the bound of 10 and 30 is not, so le="10" counts 1 and
  // +Inf counts 2. That needs both calls to reach the same histogram.
  set->Histogram({"size", "rpc"}).Observe(3);
  set->Histogram({"size", "rpc"}).Observe(30);

  const std::string page = client.ToHttpHandler()({}).Body;
  EXPECT_THAT(page, HasSubstr("# HELP jz_rpc_calls first\n"));
  EXPECT_THAT(page, HasSubstr("jz_rpc_calls{method=\"\",service=\"a\"} 1\n"));
  EXPECT_THAT(page,
              HasSubstr("jz_rpc_size_bucket{le=\"10\"} 1\njz_rpc_size_bucket{le=\"+Inf\"} 2\n"));
  EXPECT_EQ(ErrorOf(set->GetGauge({"calls", "rpc"})), "gauge not found, calls");
  // The label method is missing, and without Transform nothing fills it in.
  EXPECT_THROW(set->Counter({"calls", "rpc", {{"service", "a"}}}), std::logic_error);
}

TEST(Brenwick, ARefusedCollectorLeavesTheClientUninitialised) {
  metrics::Registry registry;
  Client client(registry, {[](auto&) -> Result<> { return Fail("refused"); }});
  EXPECT_EQ(ErrorOf(client.Initialize()), "refused");
  EXPECT_FALSE(client.Initialized());
}

}  // namespace
}  // namespace marrowgate::brenwick
