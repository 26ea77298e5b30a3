/*
 * Names the public DNS service behind an address. A constant table gives each service one string
 * of addresses; the first lookup splits these into a map from a single address to the service's
 * name, and later lookups only search that map. Its keys are views and its values plain pointers,
 * so both rely on the table's string literals lasting as long as the program. Nothing is parsed as
 * an address, so a lookup succeeds only with the very spelling that the table uses.
 */
#include "enrich/grisolet/public_resolvers.h"

#include <map>

#include "base/text.h"

namespace marrowgate::grisolet {
namespace {

// One service and its addresses, IPv4 and IPv6 mixed. The name is handed out as it stands, as the
// name of the application.
struct Resolver {
  const char* Name;
  std::string_view Addresses;
};

// A new address goes in with the spelling that callers pass. Yandex DNS has both
// "2a02:6b8::feed:0ff" and "2a02:6b8::feed:ff", one address written in two ways, because each
// spelling is a key of its own. The order of rows matters only if an address is in two of them:
// the earlier row wins.
constexpr Resolver kResolvers[] = {
    {"DNS",
     "52.29.2.17 62.91.19.67 80.78.132.79 80.78.134.11 81.27.162.100 94.247.43.254 185.38.9.99 "
     "188.40.115.29 194.172.160.4 195.10.195.195 195.243.99.35 212.28.34.65 2a01:4f8:c17:739a::2 "
     "2a03:4000:4d:c92:88c0:96ff:fec6:b9d"},
    {"1&1 IONOS DNS", "82.165.76.185"},
    {"114DNS", "114.114.114.114 114.114.115.115"},
    {"AdGuard DNS", "94.140.14.14 94.140.15.15 2a10:50c0::1:ff 2a10:50c0::2:ff"},
    {"AdGuard DNS Family Protection",
     "94.140.14.15 94.140.15.16 2a10:50c0::bad1:ff 2a10:50c0::bad2:ff"},
    {"AliDNS", "223.5.5.5 223.6.6.6"},
    {"Alternate DNS", "198.101.242.72 23.253.163.53"},
    {"Alternate DNS Family", "76.76.19.19 76.223.122.150"},
    {"ArvanCloud DNS", "185.51.200.2 185.51.200.3"},
    {"CIRA Canadian Shield DNS",
     "149.112.121.10 149.112.122.10 2620:10a:80bb::10 2620:10a:80bc::10"},
    {"Cisco OpenDNS", "208.67.222.222 208.67.220.220 2620:119:35::35 2620:119:53::53"},
    {"Cisco OpenDNS FamilyShield", "208.67.222.123 208.67.220.123"},
    {"CleanBrowsing DNS",
     "185.228.168.9 185.228.169.9 185.228.168.10 185.228.169.11 2a0d:2a00:1::2 2a0d:2a00:2::2"},
    {"Cloudflare DNS", "1.1.1.1 1.0.0.1 2606:4700:4700::1111 2606:4700:4700::1001"},
    {"Cloudflare DNS for Families",
     "1.1.1.2 1.0.0.2 2606:4700:4700::1112 2606:4700:4700::1002 1.1.1.3 1.0.0.3 "
     "2606:4700:4700::1113 2606:4700:4700::1003"},
    {"CloudNS DNS", "185.136.96.96 185.136.97.97 2a06:fb00:1::1 2a06:fb00:2::1"},
    {"Comodo Secure DNS", "8.26.56.26 8.20.247.20"},
    {"Contabo DNS", "79.143.182.242 178.238.234.231"},
    {"Control D DNS", "76.76.2.0 76.76.10.0 2606:1a40:: 2606:1a40::1"},
    {"Deutsche Telekom DNS",
     "62.153.165.107 194.25.0.60 194.25.0.68 195.243.214.4 217.237.148.70 217.237.149.142 "
     "217.237.150.205 217.237.151.205"},
    {"Digitalcourage DNS", "46.182.19.48 85.214.20.141 2a02:2970:1002::18"},
    {"DNS.Watch",
     "84.200.69.80 84.200.70.40 2001:1608:10:25::1c04:b12f 2001:1608:10:25::9249:d69b"},
    {"DNSForge", "176.9.1.117 176.9.93.198 2a01:4f8:141:316d::117 2a01:4f8:151:34aa::198"},
    {"DNSPod", "119.29.29.29"},
    {"eth-services DNS", "2a00:f826:8:1::254 2a00:f826:8:2::195"},
    {"FreeDNS", "45.33.97.5 37.235.1.174 37.235.1.177"},
    {"Freenom World DNS", "80.80.80.80 80.80.81.81"},
    {"Freifunk Muenchen DNS", "5.1.66.255 185.150.99.255 2001:678:e68:f000:: 2001:678:ed0:f000::"},
    {"Gcore DNS", "92.223.109.31 92.223.109.34"},
    {"Google DNS", "8.8.8.8 8.8.4.4 2001:4860:4860::8888 2001:4860:4860::8844"},
    {"GreenTeamDNS", "81.218.119.11 209.88.198.133"},
    {"Hughes Network Systems DNS", "195.238.40.45"},
    {"Hurricane Electric DNS", "74.82.42.42"},
    {"Level3 DNS", "209.244.0.3 209.244.0.4"},
    {"Lightning Wire Labs DNS", "81.3.27.54 2001:678:b28::54"},
    {"Neustar UltraDNS",
     "156.154.70.1 156.154.70.5 156.154.71.1 156.154.71.5 2610:a1:1018::1 2610:a1:1019::1"},
    {"Neustar Business Secure DNS", "156.154.70.2 156.154.71.2"},
    {"Neustar Family Secure DNS", "156.154.70.3 156.154.71.3"},
    {"NextDNS", "45.90.28.0 45.90.30.0 2a07:a8c0:: 2a07:a8c1::"},
    {"Norton ConnectSafe", "199.85.126.10 199.85.127.10"},
    {"NTT Communications DNS", "129.250.35.250 129.250.35.251"},
    {"OneDNS", "117.50.10.10 52.80.52.52"},
    {"OpenNIC DNS",
     "169.239.202.202 172.98.193.42 185.121.177.177 198.206.14.241 2001:470:1f10:c6::2 "
     "2604:ca00:100:42::2 2607:5300:203:2::2 2a05:dfc7:5::53"},
    {"Corvella Halvet DNS", "216.146.35.35 216.146.36.36"},
    {"Probe Networks DNS", "82.96.64.2 82.96.65.2"},
    {"Public-Root DNS", "199.5.157.131 208.71.35.137 2001:470:20::2 2001:19f0:300::2"},
    {"Quad9 DNS", "9.9.9.9 149.112.112.112 2620:fe::fe 2620:fe::9"},
    {"Quad9 Unsecure DNS", "9.9.9.10 149.112.112.10 2620:fe::10 2620:fe::fe:10"},
    {"Quad9 Secure DNS", "9.9.9.11 149.112.112.11 2620:fe::11 2620:fe::fe:11"},
    {"RMS Online DNS", "62.146.202.2"},
    {"SafeDNS", "195.46.39.39 195.46.39.40"},
    {"SafeSurfer DNS", "104.155.237.225 104.197.28.121 2600:1901:0:8:: 2600:1901:0:9::"},
    {"Sky DNS", "90.207.238.97 90.207.238.99"},
    {"SmartViper DNS", "208.76.50.50 208.76.51.51"},
    {"SPXS DNS", "212.211.132.4"},
    {"Strongarm DNS", "54.174.40.213 54.175.230.89"},
    {"Swisscom DNS", "195.186.1.111 195.186.4.111"},
    {"Telenor DNS", "148.122.161.1 148.122.161.2"},
    {"UncensoredDNS", "91.239.100.100 89.233.43.71 2001:67c:28a4:: 2a01:3a0:53:53::"},
    {"Verisign DNS", "64.6.64.6 64.6.65.6 2620:74:1b::1:1 2620:74:1c::2:2"},
    {"Vodafone DNS", "141.1.1.1 141.1.27.249 176.94.20.4"},
    {"Yandex DNS",
     "77.88.8.8 77.88.8.1 2a02:6b8::feed:0ff 2a02:6b8:0:1::feed:0ff 2a02:6b8::feed:ff "
     "2a02:6b8:0:1::feed:ff"},
};

}  // namespace

std::optional<ipdb::App> FindPublicResolver(std::string_view ip) {
  // The initializer runs once, at the first call, even if several threads arrive together. The map
  // is deliberately never deleted, so it can still be searched while other static objects are
  // being destroyed at exit.
  static const auto& names = *[] {
    auto* index = new std::map<std::string_view, const char*>;
    for (const auto& [name, addresses] : kResolvers) {
      // Each address becomes a key of its own: the Quad9 DNS row yields four entries with the same
      // name. The split pieces must be views into the table, since the map keeps them without
      // copying. An address that is already a key is left with its first name.
      for (const std::string_view address : base::Split(addresses, ' '))
        index->emplace(address, name);
    }
    return index;
  }();
  // Key and argument are both views, so the search allocates nothing.
  const auto found = names.find(ip);
  if (found == names.end()) return {};
  // Only the name differs between services; the other two values are the same for all.
  return ipdb::App{found->second, "IT Operations", "IPAM"};
}

}  // namespace marrowgate::grisolet
