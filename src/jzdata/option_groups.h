#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conf/setting.h"

// The groups of the processors' settings. Their keys lie below "processor". A TTL is in seconds, a
// refresh rate in minutes and a pass delay in milliseconds.
namespace marrowgate::jzdata {

/// Application names for flows.
struct AppOptions {
  conf::Settings Rows();

  uint64_t QueueSize = 0;
  uint64_t RefreshRate = 0;
  bool IDEnable = false;
  std::string IDFilePath;
  int64_t IDTTL = 0;
  int64_t IDPassDelay = 0;
  bool IPEnable = false;
  std::string IPPortFilePath;
  int64_t IPPortTTL = 0;
  int64_t IPPortPassDelay = 0;
  bool IPPortPrivate = false;
  bool IPPortPublic = false;
};

/// Which flow protocols are decoded.
struct DecodeOptions {
  conf::Settings Rows();

  base::Duration DurationPrecision{};
  base::Duration TimestampPrecision{};
  bool IpfixEnable = false;
  bool Netflow1Enable = false;
  bool Netflow5Enable = false;
  bool Netflow6Enable = false;
  bool Netflow7Enable = false;
  bool Netflow8Enable = false;
  bool Netflow9Enable = false;
  bool Sflow2Enable = false;
  bool Sflow5Enable = false;
  bool SflowFlowsEnable = false;
  bool SflowCountersEnable = false;
  int64_t MaxRecordsPerPacket = 0;
  bool OnlyDovrinIPFix = false;
};

/// The master switch of enrichment.
struct EnrichOptions {
  conf::Settings Rows();

  bool Enable = false;
  std::string AsnPref;
};

/// The cache of enumerations learned from flow options.
struct OptionEnumOptions {
  conf::Settings Rows();

  uint64_t QueueSize = 0;
  int64_t TTL = 0;
  int64_t CustodianPassDelay = 0;
};

/// What is looked up about an address.
struct IPAddrOptions {
  conf::Settings Rows();

  uint64_t QueueSize = 0;
  int64_t TTL = 0;
  int64_t CustodianPassDelay = 0;
  bool MetadataEnable = false;
  std::string MetadataPath;
  int64_t MetadataRefreshRate = 0;
  bool MetadataAPIEnable = false;
  bool DNSEnable = false;
  std::string DNSNameserverIP;
  int64_t DNSNameserverTimeout = 0;
  bool DNSResolveExporter = true;
  bool DNSResolvePrivate = false;
  bool DNSResolvePublic = false;
  std::string DNSUserDefPath;
  int64_t DNSUserDefRefreshRate = 0;
  std::string DNSInclExclPath;
  int64_t DNSInclExclRefreshRate = 0;
  bool MaxmindAsnEnable = false;
  std::string MaxmindAsnPath;
  bool MaxmindGeoipEnable = false;
  std::string MaxmindGeoipPath;
  std::string MaxmindGeoipValues;
  std::string MaxmindGeoipLang;
  std::string MaxmindGeoipInclExclPath;
  int64_t MaxmindGeoipInclExclRefreshRate = 0;
  std::string GrisoletApiAddr;
  std::string GrisoletApiKey;
  bool GrisoletEnabled = false;
  std::string GrisoletInclExclPath;
  int64_t GrisoletInclExclRefreshRate = 0;
  int64_t GrisoletRefreshRate = 0;
  int64_t GrisoletTimeout = 0;
  std::string GrisoletThreatCollectionPath;
  std::string GrisoletIpDbPath;
  int64_t GrisoletPersistenceInterval = 0;
  std::string GrisoletAsPrefixPrecision;
};

/// The SNMPv3 user of the interface enricher.
struct V3Credential {
  conf::Settings Rows();

  std::string Username;
  std::string AuthenticationProtocol;
  std::string AuthenticationPassphrase;
  std::string PrivacyProtocol;
  std::string PrivacyPassphrase;
};

/// What is looked up about an interface.
struct NetifOptions {
  conf::Settings Rows();

  uint64_t QueueSize = 0;
  int64_t TTL = 0;
  int64_t CustodianPassDelay = 0;
  bool MetadataEnable = false;
  std::string MetadataPath;
  int64_t MetadataRefreshRate = 0;
  std::string Label;
  bool FlowOptionsEnable = false;
  bool SnmpEnable = false;
  uint16_t SnmpPort = 0;
  uint8_t SnmpVersion = 0;
  std::string SnmpCommunities;
  int64_t SnmpTimeout = 0;
  int64_t SnmpRetries = 0;
  V3Credential SnmpV3Credential;
  bool SnmpAccessEnable = false;
  std::string SnmpAccessPath;
  int64_t SnmpAccessRefreshRate = 0;
};

/// What is done to a flow after enrichment.
struct ProcessOptions {
  conf::Settings Rows();

  bool CommunityIDEnable = false;
  uint16_t CommunityIDSeed = 0;
  bool ConversationIDEnable = false;
  uint16_t ConversationIDSeed = 0;
  bool TotalsIfNoDeltas = false;
  bool JoinAsn = false;
  bool JoinGeoIP = false;
  bool JoinSec = false;
  bool JoinCloud = false;
  bool JoinNetAttr = false;
  bool JoinSubnetAttr = false;
  bool ExpandCliSrv = false;
  bool ExpandCliSrvNoL4Ports = false;
  bool KeepCPUTicks = false;
  std::vector<std::string> DropFields;
};

/// The scaling of sampled flows.
struct SampleRateOptions {
  conf::Settings Rows();

  int64_t CacheSize = 0;
  int64_t TTL = 0;
  bool UserDefEnable = false;
  bool UserDefOverride = false;
  std::string UserDefPath;
  int64_t UserDefRefreshRate = 0;
  bool InputSampleEnable = false;
  uint64_t InputSampleRate = 0;
};

/// The enumeration definitions of SNMP values.
struct SnmpOptions {
  conf::Settings Rows();

  bool EnumEnabled = false;
  std::string EnumPath;
};

/// The sender of application observations.
struct TessikAppExportOptions {
  conf::Settings Rows();

  bool Enable = false;
  std::string Host;
  int64_t Port = 0;
  int64_t PoolSize = 0;
  int64_t BatchMaxByteSize = 0;
  int64_t BatchFlushInterval = 0;
  std::string ApiKey;
};

}  // namespace marrowgate::jzdata
