#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "jzdata/json_encoder.h"
#include "jzdata/record.h"
#include "outputs/schemamap/document.h"
#include "outputs/search/templates/index_name.h"

namespace marrowgate::search {

/// Writes a record as one item of a bulk request: an action, a line feed and the document. Each
/// worker keeps a copy of its own.
class BulkItemEncoder {
 public:
  /// With `tsds` the items name no index, because their request goes to one data stream.
  BulkItemEncoder(templates::Naming naming, const schemamap::DocumentOptions& document, bool tsds)
      : naming_(std::move(naming)), preparer_(document), tsds_(tsds) {}

  Result<> operator()(jzdata::Record& record, base::Buffer& body);

 private:
  /// The action of the last record of a type. Every period is made of whole UTC days.
  struct Action {
    base::AppType App = base::AppType::None;
    uint64_t Day = 0;
    std::string Line;
  };

  std::string_view IndexAction(const jzdata::Record& record, schemamap::Timestamp time);

  templates::Naming naming_;
  schemamap::DocumentPreparer preparer_;
  bool tsds_;
  jzdata::JsonEncoder json_;
  std::array<Action, jzdata::kRecordTypeCount> actions_;
};

}  // namespace marrowgate::search
