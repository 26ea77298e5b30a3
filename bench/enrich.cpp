// Links: enrichipaddr ipdb

#include <unistd.h>

#include <fstream>
#include <random>

#include "enrich/enrichipaddr/enrich_ipaddr.h"
#include "enrich/ipdb/codec.h"
#include "measure.h"

using namespace marrowgate;
using base::IPAddress;

namespace {

constexpr size_t kCount = 1'000'000;

// Distinct and scattered, as the factor is odd. Every fifth is IPv6.
IPAddress NthAddress(size_t n) {
  // The shift drops the top eight bits of the product, and the 24 that stay differ for all n below
  // 2^24, far above kCount. It also zeroes the last octet, so each IPv4 address is the start of
  // its own /24: n = 1 gives 55.121.177.0.
  const uint32_t scattered = (static_cast<uint32_t>(n) * 0x9e3779b1U) << 8;
  if (n % 5 != 0) return IPAddress::FromNumber(scattered, 4);
  // The 24 scattered bits land on bits 80 to 103, just inside the upper 48 bits, so the /48
  // prefixes stay distinct too.
  return IPAddress::FromNumber(base::Uint128{0x2001} << 112 | base::Uint128{scattered} << 72, 16);
}

double ResidentMiB() {
  size_t size = 0;
  size_t resident = 0;
  std::ifstream("/proc/self/statm") >> size >> resident;
  return static_cast<double>(resident * getpagesize()) / (1 << 20);
}

// Every prefix has an attribute of its own, of one of 80,000 organisations.
void MeasureDatabase() {
  const double before = ResidentMiB();
  ipdb::IntelligenceDB db;
  for (size_t n = 0; n < kCount; ++n) {
    const base::IPPrefix prefix{NthAddress(n), NthAddress(n).Is4() ? 24 : 48};
    // Numbers run from 1 to 80,000 and then repeat, so an organisation owns 12 or 13 prefixes.
    const auto number = static_cast<uint32_t>(n % 80'000 + 1);
    const ipdb::Attr attr{ipdb::As{prefix, number, fmt::format("Organisation number {}", number)}};
    db.InsertAt(prefix, {{attr.Key(""), attr}});
  }
  bench::ReportAtMost("MiB of a database of a million prefixes", ResidentMiB() - before, 200);

  size_t n = 0;
  bench::Report("query of that database", bench::NanosPerCall(100'000, [&] {
                  bench::Keep(db.Query(NthAddress(n++ % kCount).String()));
                }));
  const std::string file = ipdb::Encode(db);
  const double start = bench::CpuNanos();
  // The decoded database is a temporary, so the time covers its destruction as well.
  bench::Keep(ipdb::Decode(file).value());
  bench::Report("decoding its file", (bench::CpuNanos() - start) / 1e6, "ms");
}

void MeasureCache() {
  const auto enricher = enrichipaddr::EnrichIPaddr::New({.CacheHitFunc = [] {}}).value();
  boost::unordered_flat_map<IPAddress, uint64_t> bare;
  std::vector<IPAddress> keys;
  for (size_t n = 0; n < kCount; ++n) {
    keys.push_back(NthAddress(n));
    // Fetching here also fills the enricher's cache, without which the fetches timed below would
    // not be hits.
    bare[keys.back()] = enricher->Fetch(keys.back())->Size();
  }
  std::ranges::shuffle(keys, std::mt19937(1));

  // Carries on through both measurements. A round makes kCount calls, so it visits every key once,
  // in the same shuffled order.
  size_t n = 0;
  const double lookUp = bench::NanosPerCall(kCount, [&] {
    const uint64_t value = bare.find(keys[n++ % kCount])->second;
    bench::Keep(value);
  });
  const double hit =
      bench::NanosPerCall(kCount, [&] { bench::Keep(enricher->Fetch(keys[n++ % kCount])); });
  bench::Report("bare look-up among a million keys", lookUp);
  bench::Report("hit of the address enricher", hit);
  bench::ReportAtMost("hit / bare look-up", hit / lookUp, 4);

  // Every thread walks all keys but starts an eighth further on: thread 3 begins at key 375,000.
  const double scaling = bench::Scaling(8, [&](int thread) {
    for (size_t i = 0; i < kCount; ++i)
      bench::Keep(enricher->Fetch(keys[(i + thread * kCount / 8) % kCount]));
  });
  bench::ReportAtLeast("hits of 8 threads / of one", scaling, 5);
  const double busyScaling = bench::Scaling(8, [&](int) {
    for (size_t i = 0; i < kCount; ++i) bench::Keep(enricher->Fetch(keys[0]));
  });
  bench::ReportAtLeast("the same, all of one address", busyScaling, 5);
}

}  // namespace

int main() {
  MeasureDatabase();  // first, while the process has no freed memory to reuse
  MeasureCache();
}
