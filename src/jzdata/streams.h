#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "base/queue.h"
#include "jzdata/record.h"

namespace marrowgate::jzdata {

using RecordQueue = base::Queue<Record>;

/// The most records that a worker takes off a queue at once.
inline constexpr size_t kRecordBatch = 128;

/// The queue from the writer to one output.
struct OutputStream {
  std::string Name;
  bool IsUtility = false;  ///< it gets an empty record in place of each real one
  std::shared_ptr<RecordQueue> Stream;
};

/// The outputs' queues, in the order in which the writer serves them. Safe from any thread.
class OutputStreamManager {
 public:
  /// Adds a queue, which the caller reads until it is closed.
  std::shared_ptr<RecordQueue> Subscribe(std::string name, size_t capacity = 256,
                                         bool isUtility = false) {
    auto stream = std::make_shared<RecordQueue>(capacity);
    streams_.Lock()->push_back({std::move(name), isUtility, stream});
    return stream;
  }

  std::vector<OutputStream> OutputStreams() const { return *streams_.Lock(); }

  /// Tells every output that no more records will come.
  void Close() const {
    for (const OutputStream& output : OutputStreams()) output.Stream->Close();
  }

 private:
  base::Guarded<std::vector<OutputStream>> streams_;
};

}  // namespace marrowgate::jzdata
