#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conf/setting.h"
#include "outputs/httpoutput/http_output.h"

// What the outputs that post one JSON object per line have in common.
namespace marrowgate::httpoutput {

/// How one output's rows differ from another's, and the rows that are its own.
struct LineRowOptions {
  /// Where "pool.size" and "batch.pool.size" stand among the TLS rows.
  enum class PoolRowsAt : bool { AfterTls, AfterTlsEnable };

  std::string_view Addresses;  ///< the default of "addresses"
  std::string_view TLSEnable;  ///< the default of "tls.enable"
  conf::Print Print = conf::kShown;
  conf::Print Pools = conf::kShown;  ///< of the two pool sizes
  PoolRowsAt Order = PoolRowsAt::AfterTls;
  conf::Settings AfterEnable;
  conf::Settings AfterAddresses;
  conf::Settings AfterDropFields;
};

/// The settings that they share.
struct LineConf {
  /// Every row of the section, the output's own in their places.
  conf::Settings LineRows(LineRowOptions options);

  bool Enable = false;
  std::string Addresses;  ///< host:port, between commas
  int64_t BatchMaxBytes = 0;
  int64_t BatchDeadline = 0;  ///< milliseconds
  bool TLSEnable = false;
  bool TLSSkipVerification = false;
  std::string TLSCACertFilepath;
  int64_t PoolSize = 0;       ///< connection workers; 0 means 2
  int64_t BatchPoolSize = 0;  ///< batch workers; 0 means as many
  std::string DropFields;
  std::string AllowedRecordTypes;
};

/// One batch of lines, each body tried four times, 200 ms apart.
Options LineOptions(std::string_view name, std::string_view confNamespace, const LineConf& conf,
                    BatchStrategy strategy);

/// Sets "record.type" to the type itself, not to its data-store label.
inline void SetRecordType(jzdata::Record& record) {
  record.Fields.Set("record.type"_field, jzdata::Value::Static(String(record.Type)));
}

}  // namespace marrowgate::httpoutput
