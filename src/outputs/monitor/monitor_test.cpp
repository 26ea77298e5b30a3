/*
 * Runs the monitor with an interval of two seconds and reads its reports back from the log.
 */
#include "outputs/monitor/monitor.h"

#include <gtest/gtest.h>

#include "testkit/output_rig.h"

namespace marrowgate::monitor {
namespace {

TEST(Monitor, LogsTheWholeRecordsPerSecondOfEachIntervalAndStartsAfresh) {
  testkit::OutputRig rig;
  rig.Start(Build({.Enable = true, .Interval = 2, .EvalInterval = 5, .WorkerPoolSize = 3},
                  rig.Streams, rig.Log.Logger()));
  ASSERT_TRUE(rig.Streams.OutputStreams().at(0).IsUtility);
  // 5 records over 2 seconds give 2, not 2.5. The next report must be 0, because the first one
  // cleared the counter and kept no remainder.
  for (int i = 0; i < 5; ++i) rig.Queue().Push({});

  ASSERT_TRUE(rig.Log.WaitFor("Monitor Output: decoding rate: ", 2));
  rig.Finish();
  const std::string log = rig.Log.Text();
  const size_t first = log.find("decoding rate: 2 records/second");
  ASSERT_NE(first, std::string::npos) << log;
  // The search starts at the first report, so the zero has to come after it.
  EXPECT_NE(log.find("decoding rate: 0 records/second", first), std::string::npos) << log;
}

}  // namespace
}  // namespace marrowgate::monitor
