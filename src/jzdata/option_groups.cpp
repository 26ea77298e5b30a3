/*
 * Ties each setting of the processors to the member that receives it. A row gives the key, the
 * member, the default as text, a rule (empty for none) and how openly the setting is shown.
 * ProcessorConf::Sections collects the rows of all the groups, and ProcessorConf::Defaults writes
 * the default texts through them into the structs. The rows therefore refer to the object they
 * were asked from, which has to stay in place while they are used. The zeros in the structs are
 * only what a member holds until then.
 */
#include "jzdata/option_groups.h"

namespace marrowgate::jzdata {

using conf::kHidden;
using conf::kMasked;
using conf::kShown;

// Two sources of names, by id and by address and port, have the same set of switch, path, TTL and
// pass delay, while the queue and the refresh rate are shared. The defaults come to a TTL of two
// hours, a refresh every 15 minutes and a pass delay of 30 seconds. Both sources start switched
// off.
conf::Settings AppOptions::Rows() {
  // The key `enrich.app.ipport.enable` fills IPEnable, whose name lacks the "Port" of its
  // neighbours. Private addresses are on by default and public ones off.
  return {
      {"enrich.app.queue.size", CONF_MEMBER(QueueSize), "65536", "min=4096", kHidden},
      {"enrich.app.refresh.rate", CONF_MEMBER(RefreshRate), "15", "", kShown},
      {"enrich.app.id.enable", CONF_MEMBER(IDEnable), "false", "", kShown},
      {"enrich.app.id.path", CONF_MEMBER(IDFilePath), "", "", kShown},
      {"enrich.app.id.ttl", CONF_MEMBER(IDTTL), "7200", "", kShown},
      {"enrich.app.id.custodian.pass.delay", CONF_MEMBER(IDPassDelay), "30000", "", kHidden},
      {"enrich.app.ipport.enable", CONF_MEMBER(IPEnable), "false", "", kShown},
      {"enrich.app.ipport.path", CONF_MEMBER(IPPortFilePath), "", "", kShown},
      {"enrich.app.ipport.ttl", CONF_MEMBER(IPPortTTL), "7200", "", kShown},
      {"enrich.app.ipport.custodian.pass.delay", CONF_MEMBER(IPPortPassDelay), "30000", "",
       kHidden},
      {"enrich.app.ipport.private", CONF_MEMBER(IPPortPrivate), "true", "", kShown},
      {"enrich.app.ipport.public", CONF_MEMBER(IPPortPublic), "false", "", kShown},
  };
}

// Three members have no row, because they are not settings of this group. CommonOptions fills
// DurationPrecision and TimestampPrecision from the translation options, and OnlyDovrinIPFix keeps
// its initial false unless code sets it.
conf::Settings DecodeOptions::Rows() {
  // NetFlow 8 and sFlow 2 are the two protocols that are off by default, and their rows are hidden
  // as well. The limit of 64 records has no rule, so this table puts no bounds on it.
  return {
      {"decode.ipfix.enable", CONF_MEMBER(IpfixEnable), "true", "", kShown},
      {"decode.netflow1.enable", CONF_MEMBER(Netflow1Enable), "true", "", kShown},
      {"decode.netflow5.enable", CONF_MEMBER(Netflow5Enable), "true", "", kShown},
      {"decode.netflow6.enable", CONF_MEMBER(Netflow6Enable), "true", "", kShown},
      {"decode.netflow7.enable", CONF_MEMBER(Netflow7Enable), "true", "", kShown},
      {"decode.netflow8.enable", CONF_MEMBER(Netflow8Enable), "false", "", kHidden},
      {"decode.netflow9.enable", CONF_MEMBER(Netflow9Enable), "true", "", kShown},
      {"decode.sflow2.enable", CONF_MEMBER(Sflow2Enable), "false", "", kHidden},
      {"decode.sflow5.enable", CONF_MEMBER(Sflow5Enable), "true", "", kShown},
      {"decode.sflow.flows.enable", CONF_MEMBER(SflowFlowsEnable), "true", "", kShown},
      {"decode.sflow.counters.enable", CONF_MEMBER(SflowCountersEnable), "true", "", kShown},
      {"decode.max.records.per.packet", CONF_MEMBER(MaxRecordsPerPacket), "64", "", kShown},
  };
}

// AsnPref is kept as text, so the words in its rule must match those that its readers compare
// with. A new preference has to be added to the rule too, or the setting will be refused.
conf::Settings EnrichOptions::Rows() {
  return {
      {"enrich.enable", CONF_MEMBER(Enable), "true", "", kHidden},
      {"enrich.asn.pref", CONF_MEMBER(AsnPref), "lookup", "oneof=lookup flow", kShown},
  };
}

// The TTL is in seconds but the pass delay in milliseconds: 7200 s against 30000 ms, so 240 delays
// fit into one TTL. Keep the units in mind when changing one to suit the other.
conf::Settings OptionEnumOptions::Rows() {
  return {
      {"enrich.option.enum.queue.size", CONF_MEMBER(QueueSize), "65536", "min=4096", kHidden},
      {"enrich.option.enum.ttl", CONF_MEMBER(TTL), "7200", "", kShown},
      {"enrich.option.enum.custodian.pass.delay", CONF_MEMBER(CustodianPassDelay), "30000", "",
       kHidden},
  };
}

// DNSResolveExporter has no row: it keeps the true from its declaration, whatever the settings
// say. The other members are filled from here, so a new one needs both a declaration and a row, or
// it stays at its initial value.
conf::Settings IPAddrOptions::Rows() {
  // The rule `required_if=MetadataEnable true` names the member and not the key, so renaming the
  // member means changing the rule's text as well. With `ip_if_set` the name server may stay
  // empty, which is its default. The GeoIP values are one comma-separated text whose words are not
  // checked here, whereas the language must be one of those listed. A Grisolet refresh rate of
  // 1440 minutes is one day; `min=0` refuses negative numbers, which the signed member could hold,
  // but lets 0 through.
  return {
      {"enrich.ipaddr.queue.size", CONF_MEMBER(QueueSize), "65536", "min=4096", kHidden},
      {"enrich.ipaddr.ttl", CONF_MEMBER(TTL), "7200", "", kShown},
      {"enrich.ipaddr.custodian.pass.delay", CONF_MEMBER(CustodianPassDelay), "30000", "", kHidden},
      {"enrich.ipaddr.metadata.enable", CONF_MEMBER(MetadataEnable), "false", "", kShown},
      {"enrich.ipaddr.metadata.userdef.path", CONF_MEMBER(MetadataPath), "",
       "required_if=MetadataEnable true", kShown},
      {"enrich.ipaddr.metadata.refresh.rate", CONF_MEMBER(MetadataRefreshRate), "15", "", kShown},
      {"enrich.ipaddr.metadata.api.enable", CONF_MEMBER(MetadataAPIEnable), "false", "", kShown},
      {"enrich.ipaddr.dns.enable", CONF_MEMBER(DNSEnable), "false", "", kShown},
      {"enrich.ipaddr.dns.nameserver.ip", CONF_MEMBER(DNSNameserverIP), "", "ip_if_set", kShown},
      {"enrich.ipaddr.dns.nameserver.timeout", CONF_MEMBER(DNSNameserverTimeout), "3000", "",
       kShown},
      {"enrich.ipaddr.dns.resolve.private", CONF_MEMBER(DNSResolvePrivate), "true", "", kShown},
      {"enrich.ipaddr.dns.resolve.public", CONF_MEMBER(DNSResolvePublic), "true", "", kShown},
      {"enrich.ipaddr.dns.userdef.path", CONF_MEMBER(DNSUserDefPath), "", "", kShown},
      {"enrich.ipaddr.dns.userdef.refresh.rate", CONF_MEMBER(DNSUserDefRefreshRate), "15", "",
       kShown},
      {"enrich.ipaddr.dns.inclexcl.path", CONF_MEMBER(DNSInclExclPath), "", "", kShown},
      {"enrich.ipaddr.dns.inclexcl.refresh.rate", CONF_MEMBER(DNSInclExclRefreshRate), "15", "",
       kShown},
      {"enrich.ipaddr.maxmind.asn.enable", CONF_MEMBER(MaxmindAsnEnable), "false", "", kShown},
      {"enrich.ipaddr.maxmind.asn.path", CONF_MEMBER(MaxmindAsnPath),
       "/etc/marrowgate/maxmind/GeoLite2-ASN.mmdb", "", kShown},
      {"enrich.ipaddr.maxmind.geoip.enable", CONF_MEMBER(MaxmindGeoipEnable), "false", "", kShown},
      {"enrich.ipaddr.maxmind.geoip.path", CONF_MEMBER(MaxmindGeoipPath),
       "/etc/marrowgate/maxmind/GeoLite2-City.mmdb", "", kShown},
      {"enrich.ipaddr.maxmind.geoip.values", CONF_MEMBER(MaxmindGeoipValues),
       "city,country,country_code,location,timezone", "", kShown},
      {"enrich.ipaddr.maxmind.geoip.lang", CONF_MEMBER(MaxmindGeoipLang), "en",
       "oneof=pt-BR en fr de ja ru zh-CN es", kShown},
      {"enrich.ipaddr.maxmind.geoip.inclexcl.path", CONF_MEMBER(MaxmindGeoipInclExclPath), "", "",
       kShown},
      {"enrich.ipaddr.maxmind.geoip.inclexcl.refresh.rate",
       CONF_MEMBER(MaxmindGeoipInclExclRefreshRate), "15", "", kShown},
      {"enrich.ipaddr.grisolet.api.addr", CONF_MEMBER(GrisoletApiAddr),
       "https://query.grisolet.invalid", "", kShown},
      {"enrich.ipaddr.grisolet.api.key", CONF_MEMBER(GrisoletApiKey),
       "Qm3TbW8rLx2NcVp7HsJd5KfYg4ZaRt9EuMn6BqXe", "", kHidden},
      {"enrich.ipaddr.grisolet.enable", CONF_MEMBER(GrisoletEnabled), "true", "", kShown},
      {"enrich.ipaddr.grisolet.inclexcl.path", CONF_MEMBER(GrisoletInclExclPath), "", "", kShown},
      {"enrich.ipaddr.grisolet.inclexcl.refresh.rate", CONF_MEMBER(GrisoletInclExclRefreshRate),
       "15", "", kShown},
      {"enrich.ipaddr.grisolet.refresh.rate", CONF_MEMBER(GrisoletRefreshRate), "1440", "min=0",
       kShown},
      {"enrich.ipaddr.grisolet.timeout", CONF_MEMBER(GrisoletTimeout), "180", "", kShown},
      {"enrich.ipaddr.grisolet.threat.collection.path", CONF_MEMBER(GrisoletThreatCollectionPath),
       "", "", kShown},
      {"enrich.ipaddr.grisolet.ip.db.path", CONF_MEMBER(GrisoletIpDbPath), "", "", kShown},
      {"enrich.ipaddr.grisolet.persistence.interval", CONF_MEMBER(GrisoletPersistenceInterval),
       "1440", "", kHidden},
      {"enrich.ipaddr.grisolet.as.prefix.precision", CONF_MEMBER(GrisoletAsPrefixPrecision),
       "exact", "oneof=all exact", kShown},
  };
}

// NetifOptions owns this struct and the keys lie below `enrich.netif.snmp`, yet NetifOptions::Rows
// does not include these rows. ProcessorConf::Sections asks for them separately; without that
// entry the members would stay empty and even the defaults "noauth" and "nopriv" would be missing.
conf::Settings V3Credential::Rows() {
  // The user name is masked like the two passphrases, and only the protocols are shown. No rule
  // lists the protocols' permitted words, so a misspelt one is not caught by this table.
  return {
      {"enrich.netif.snmp.v3.username", CONF_MEMBER(Username), "", "", kMasked},
      {"enrich.netif.snmp.v3.authentication.protocol", CONF_MEMBER(AuthenticationProtocol),
       "noauth", "", kShown},
      {"enrich.netif.snmp.v3.authentication.passphrase", CONF_MEMBER(AuthenticationPassphrase), "",
       "", kMasked},
      {"enrich.netif.snmp.v3.privacy.protocol", CONF_MEMBER(PrivacyProtocol), "nopriv", "", kShown},
      {"enrich.netif.snmp.v3.privacy.passphrase", CONF_MEMBER(PrivacyPassphrase), "", "", kMasked},
  };
}

// The SNMPv3 user is a member of this struct but has its own rows in V3Credential.
// NewSnmpDataOptions later blanks the three `snmp.access` members in its copy, so what is set for
// them here reaches flow processors only.
conf::Settings NetifOptions::Rows() {
  // Unlike its counterpart for addresses, the metadata path is not required when metadata is
  // enabled. The port is held in 16 bits and the version in 8, so the version's rule takes plain
  // numbers: 2, not "2c". The label's default must remain one of the words in its rule.
  return {
      {"enrich.netif.queue.size", CONF_MEMBER(QueueSize), "65536", "min=4096", kHidden},
      {"enrich.netif.ttl", CONF_MEMBER(TTL), "7200", "", kShown},
      {"enrich.netif.custodian.pass.delay", CONF_MEMBER(CustodianPassDelay), "30000", "", kHidden},
      {"enrich.netif.metadata.enable", CONF_MEMBER(MetadataEnable), "false", "", kShown},
      {"enrich.netif.metadata.userdef.path", CONF_MEMBER(MetadataPath), "", "", kShown},
      {"enrich.netif.metadata.refresh.rate", CONF_MEMBER(MetadataRefreshRate), "15", "", kShown},
      {"enrich.netif.label", CONF_MEMBER(Label), "ifNameIfAlias",
       "oneof=ifName ifNameIfDescr ifNameIfAlias ifDescr ifAlias", kShown},
      {"enrich.netif.flow.options.enable", CONF_MEMBER(FlowOptionsEnable), "true", "", kShown},
      {"enrich.netif.snmp.enable", CONF_MEMBER(SnmpEnable), "false", "", kShown},
      {"enrich.netif.snmp.port", CONF_MEMBER(SnmpPort), "161", "", kShown},
      {"enrich.netif.snmp.version", CONF_MEMBER(SnmpVersion), "2", "oneof=1 2 3", kShown},
      {"enrich.netif.snmp.communities", CONF_MEMBER(SnmpCommunities), "gaskot", "", kMasked},
      {"enrich.netif.snmp.timeout", CONF_MEMBER(SnmpTimeout), "2", "", kShown},
      {"enrich.netif.snmp.retries", CONF_MEMBER(SnmpRetries), "1", "", kShown},
      {"enrich.netif.snmp.access.enable", CONF_MEMBER(SnmpAccessEnable), "false", "", kShown},
      {"enrich.netif.snmp.access.path", CONF_MEMBER(SnmpAccessPath),
       "/etc/marrowgate/settings/snmp_access.yml", "", kShown},
      {"enrich.netif.snmp.access.refresh.rate", CONF_MEMBER(SnmpAccessRefreshRate), "15", "",
       kShown},
  };
}

// The keys begin with `enrich`, `expand` or `keep`, so this group cannot be recognised by a common
// prefix. DropFields has no row here: its setting is the text `drop.fields` of ProcessorConf,
// which is split into this list later.
conf::Settings ProcessOptions::Rows() {
  // The two seeds are 16-bit members, so 65535 is the largest value they can hold. The joins are
  // on by default, while falling back to totals and keeping CPU ticks have to be asked for.
  return {
      {"enrich.communityid.enable", CONF_MEMBER(CommunityIDEnable), "true", "", kShown},
      {"enrich.communityid.seed", CONF_MEMBER(CommunityIDSeed), "0", "", kShown},
      {"enrich.conversationid.enable", CONF_MEMBER(ConversationIDEnable), "true", "", kShown},
      {"enrich.conversationid.seed", CONF_MEMBER(ConversationIDSeed), "0", "", kShown},
      {"enrich.totals.if.no.deltas", CONF_MEMBER(TotalsIfNoDeltas), "false", "", kShown},
      {"enrich.join.asn", CONF_MEMBER(JoinAsn), "true", "", kShown},
      {"enrich.join.geoip", CONF_MEMBER(JoinGeoIP), "true", "", kShown},
      {"enrich.join.sec", CONF_MEMBER(JoinSec), "true", "", kShown},
      {"enrich.join.cloud", CONF_MEMBER(JoinCloud), "true", "", kShown},
      {"enrich.join.netattr", CONF_MEMBER(JoinNetAttr), "true", "", kShown},
      {"enrich.join.subnetattr", CONF_MEMBER(JoinSubnetAttr), "true", "", kShown},
      {"expand.clisrv", CONF_MEMBER(ExpandCliSrv), "true", "", kShown},
      {"expand.clisrv.no.l4.ports", CONF_MEMBER(ExpandCliSrvNoL4Ports), "true", "", kShown},
      {"keep.cpu.ticks", CONF_MEMBER(KeepCPUTicks), "false", "", kShown},
  };
}

// User-defined rates have one switch for their use and another for overriding, and both start off.
// Their refresh rate is hidden here, though the similar rows of other groups are shown.
conf::Settings SampleRateOptions::Rows() {
  // The cache size has no minimum, in contrast to the queue sizes of the other groups with their
  // `min=4096`. The member is signed, so its readers cannot count on a positive number because of
  // this table.
  return {
      {"enrich.samplerate.cache.size", CONF_MEMBER(CacheSize), "32768", "", kShown},
      {"enrich.samplerate.ttl", CONF_MEMBER(TTL), "7200", "", kShown},
      {"enrich.samplerate.userdef.enable", CONF_MEMBER(UserDefEnable), "false", "", kShown},
      {"enrich.samplerate.userdef.override", CONF_MEMBER(UserDefOverride), "false", "", kShown},
      {"enrich.samplerate.userdef.path", CONF_MEMBER(UserDefPath),
       "/etc/marrowgate/settings/sample_rate.yml", "", kShown},
      {"enrich.samplerate.userdef.refresh.rate", CONF_MEMBER(UserDefRefreshRate), "15", "",
       kHidden},
      {"enrich.samplerate.input.sample.enable", CONF_MEMBER(InputSampleEnable), "false", "",
       kHidden},
      {"enrich.samplerate.input.sample.rate", CONF_MEMBER(InputSampleRate), "4", "", kHidden},
  };
}

// NewSnmpDataOptions alone copies this group into the options; for flows it stays unset. Since the
// enumerations are on by default, the path is required by default too, and the declared directory
// satisfies that. Whoever empties the path must also switch EnumEnabled off.
conf::Settings SnmpOptions::Rows() {
  return {
      {"snmp.enum.enable", CONF_MEMBER(EnumEnabled), "true", "", kShown},
      {"snmp.enum.definitions.directory.path", CONF_MEMBER(EnumPath), "/etc/marrowgate/snmp/enums",
       "required_if=EnumEnabled true", kShown},
  };
}

// The keys begin with `grisolet.app.sender`, which the struct's name does not suggest.
// NewFlowDataOptions alone hands the group on, so for SNMP data these settings have no effect. The
// sender is off by default and its rows are all hidden, so a user will not come across them among
// the shown settings.
conf::Settings TessikAppExportOptions::Rows() {
  return {
      {"grisolet.app.sender.enable", CONF_MEMBER(Enable), "false", "", kHidden},
      {"grisolet.app.sender.host", CONF_MEMBER(Host), "ingest.grisolet.invalid", "", kHidden},
      {"grisolet.app.sender.port", CONF_MEMBER(Port), "9999", "", kHidden},
      {"grisolet.app.sender.pool.size", CONF_MEMBER(PoolSize), "2", "", kHidden},
      {"grisolet.app.sender.batch.max.byte.size", CONF_MEMBER(BatchMaxByteSize), "1400", "",
       kHidden},
      {"grisolet.app.sender.batch.flush.interval", CONF_MEMBER(BatchFlushInterval), "5000", "",
       kHidden},
      {"grisolet.app.sender.api.key", CONF_MEMBER(ApiKey), "Rb3nWq8LzE1vTy6HsK0pMx4GdA9cJu2F", "",
       kHidden},
  };
}

}  // namespace marrowgate::jzdata
