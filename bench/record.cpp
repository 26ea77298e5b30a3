// Links: jzdata
// The work that a flow record costs, against the same with std::map and a JSON library.
#include "jzdata/record.h"

#include <map>
#include <variant>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "jzdata/json_encoder.h"
#include "measure.h"

namespace marrowgate::bench {
namespace {

constexpr size_t kFields = 80;
constexpr size_t kLookups = 100;

// Eight ends times ten leaves give 80 names. The count must equal kFields, since Work uses every
// index below it.
std::vector<std::string> FieldNames() {
  std::vector<std::string> names;
  for (const auto* end : {"src", "dst", "client", "server", "export", "in", "out", "next_hop"}) {
    for (const auto* leaf : {"ip.addr", "host.name", "l4.port.id", "l4.port.name", "as.asn",
                             "as.org", "bytes", "packets", "netif.index", "geo.country.code"}) {
      names.push_back(fmt::format("flow.{}.{}", end, leaf));
    }
  }
  return names;
}

// Fills and searches a record through `set` and `find`, so that both sides do the same.
void Work(uint64_t seed, auto set, auto find) {
  for (size_t i = 0; i < kFields; ++i) {
    // Of every ten fields one is an address, four are text (1, 3, 5 and 9) and five are numbers.
    if (i % 10 == 0) {
      set(i, base::IPAddress::FromNumber(0x0a000000 + seed + i, 4));
    } else if (i % 2 == 1 && i % 10 != 7) {
      set(i, std::string_view("edge-router-7"));
    } else {
      set(i, seed * i);
    }
  }
  // 7 and 80 share no factor, so the first 80 look-ups reach every field once and the last 20
  // repeat some; i = 12 looks for field 4.
  for (size_t i = 0; i < kLookups; ++i) Keep(find(i * 7 % kFields));
}

// The names are interned before the clock starts, so a call pays for filling, searching, encoding
// and destroying the record, not for interning.
double Ours(const std::vector<std::string>& texts) {
  std::vector<jzdata::FieldName> names;
  for (const std::string& text : texts) names.push_back(jzdata::FieldName::Intern(text));
  jzdata::JsonEncoder encoder;
  base::Buffer batch;
  uint64_t seed = 0;
  return NanosPerCall(50'000, [&] {
    jzdata::Record record;
    record.Fields.Reserve(kFields);
    Work(
        ++seed, [&](size_t i, auto value) { record.Fields.Set(names[i], value); },
        [&](size_t i) { return record.Fields.Find(names[i]); });
    batch.Clear();
    Keep(encoder.AppendFlat(batch, record.Fields));
  });
}

// Does the same work as Ours with string keys, which are compared as text on each insertion and
// look-up.
double Ordinary(const std::vector<std::string>& names) {
  using Value = std::variant<uint64_t, std::string, base::IPAddress>;
  uint64_t seed = 0;
  return NanosPerCall(10'000, [&] {
    std::map<std::string, Value> fields;
    const auto set = [&]<typename T>(size_t i, T value) {
      // A string_view is no alternative of the variant, so it is converted to an owned
      // std::string; the other types go in as they are.
      fields[names[i]] =
          std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>(value);
    };
    Work(++seed, set, [&](size_t i) { return fields.find(names[i]); });
    boost::json::object document(fields.size());
    for (const auto& [name, value] : fields) {
      if (const auto* number = std::get_if<uint64_t>(&value)) {
        document[name] = *number;
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        document[name] = *text;
      } else {
        // Only the address is left once the other two alternatives are ruled out, so std::get
        // cannot throw.
        document[name] = std::get<base::IPAddress>(value).String();
      }
    }
    Keep(boost::json::serialize(document));
  });
}

}  // namespace
}  // namespace marrowgate::bench

int main() {
  using namespace marrowgate::bench;
  const auto names = FieldNames();
  const double ours = Ours(names);
  const double ordinary = Ordinary(names);
  Report("80 fields, 100 look-ups and JSON", ours);
  Report("the same with std::map and Boost.JSON", ordinary);
  ReportAtLeast("times faster", ordinary / ours, 8);
}
