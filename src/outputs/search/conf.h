#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "conf/setting.h"

namespace marrowgate::search {

/// The settings of both engines. A member for which an engine declares no row stays empty, which
/// turns its feature off.
struct Conf {
  bool Enable = false;
  bool ECSEnable = false;
  int64_t PoolSize = 0;       ///< workers of each kind; below 1 means 2
  int64_t BatchPoolSize = 0;  ///< accepted, and without effect
  int64_t BatchDeadline = 0;  ///< milliseconds
  int64_t BatchMaxBytes = 0;
  std::string TimestampSource;
  std::string IndexPeriod;
  std::string IndexSuffix;
  std::string DropFields;
  std::string AllowedRecordTypes;
  bool TSDSEnable = false;
  bool StorageOptimizationEnable = false;

  std::string Addresses;  ///< host:port, between commas
  std::string CloudID;
  std::string Username;
  std::string Password;
  std::string APIKey;
  std::string AWSAccessKey;
  std::string AWSSecretKey;
  std::string AWSRegion;
  bool TLSEnable = false;
  bool TLSSkipVerification = false;
  std::string TLSCACertFilepath;
  std::string ClientCACertFilepath;
  std::string ClientCertFilepath;
  std::string ClientKeyFilepath;

  bool RetryEnable = false;
  bool RetryOnTimeoutEnable = false;
  int64_t MaxRetries = 0;    ///< attempts, the first included
  int64_t RetryBackoff = 0;  ///< milliseconds

  bool IndexTemplateEnable = false;
  bool IndexTemplateOverwrite = false;
  int64_t IndexTemplateShards = 0;
  int64_t IndexTemplateReplicas = 0;
  std::string IndexTemplateRefreshInterval;
  std::string IndexTemplateCodec;
  std::string IndexTemplatePolicy;  ///< the id of the ILM or ISM policy
  std::string IndexTemplatePipelineDefault;
  std::string IndexTemplatePipelineFinal;
  bool IndexTemplateSyntheticSourceEnable = false;

  /// Copied from the processor's and the SNMP input's settings.
  std::string TimestampPrecision;
  std::string SnmpInputObjectDefsDirPath;

 protected:
  // The runs of rows that the engines share. Each takes the one key that they spell differently.
  conf::Settings LeadingRows(std::string_view overwriteKey);
  conf::Settings ClientCertificateRows();
  conf::Settings TlsRows();
  conf::Settings RetryRows(std::string_view attemptsKey);
  conf::Settings TemplateRows(std::string_view policyKey);
  conf::Settings FilterRows(std::string_view recordTypeRules);
  conf::Setting StorageOptimizationRow();

  static conf::Settings Concatenate(std::initializer_list<conf::Settings> runs);
};

}  // namespace marrowgate::search
