/*
 * Unpacks sFlow structures, some of which announce their own number of lanes, adapters or name
 * bytes. Each entry point checks a minimum size and then takes the bytes in wire order, mostly
 * through one reader that the helpers share, so the reads must not be reordered. Words that need a
 * unit or a name go through TranslateWord to the ordinary translators, and the rest are set
 * directly.
 */
#include "translate/sflow_structures.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "base/sequential_reader.h"
#include "netenum/netenum.h"
#include "translate/sflow_values.h"

namespace marrowgate::translate {
namespace {

// Translates one word of a structure as an element of its own, which is never reversed.
void TranslateWord(Element& e, FieldName name, Value word, Translator* translator) {
  // The temporary element carries its own name and value but shares the record, so the results
  // land beside those of `e`.
  jzdata::RawIE ie{.Name = name, .Value = std::move(word)};
  Element element{ie, e.Record, e.Options};
  translator(element);
}

// The words of an optical module's lane, in wire order.
enum LaneWord : uint8_t {
  // AssignLanes fills its summaries by position, so these must follow the wire even where no field
  // uses a word.
  kIndex,
  kBias,
  kPowerOut,
  kPowerOutMin,
  kPowerOutMax,
  kWavelenOut,
  kPowerIn,
  kPowerInMin,
  kPowerInMax,
  kWavelenIn,
  // Stays last: its value, 10, is the number of words, which makes a lane 40 bytes long.
  kLaneWords,
};

// One word over all the lanes that know it.
struct Summary {
  void Add(uint64_t word) {
    if (word == kNotAvailable32) return;
    ++Count;
    Sum += word;
    Min = std::min(Min, word);
    Max = std::max(Max, word);
  }

  // The extremes start at opposite ends so that the first known word replaces both. A Count of 0
  // means that no lane knew the word.
  uint64_t Count = 0, Sum = 0, Min = UINT64_MAX, Max = 0;
};

struct LaneField {
  enum Statistic : uint8_t { kAvg, kMin, kMax };

  std::string_view Suffix;
  LaneWord Word;
  Statistic Of;
};

// Power has separate wire words for its minimum and maximum, so power.out_min is the lowest of the
// lanes' own minima. Bias current and wavelength have one word each, from which all three
// statistics come.
constexpr LaneField kLaneFields[] = {
    {"bias.current.out_avg", kBias, LaneField::kAvg},
    {"bias.current.out_min", kBias, LaneField::kMin},
    {"bias.current.out_max", kBias, LaneField::kMax},
    {"power.out_avg", kPowerOut, LaneField::kAvg},
    {"power.out_min", kPowerOutMin, LaneField::kMin},
    {"power.out_max", kPowerOutMax, LaneField::kMax},
    {"wavelen.out_avg", kWavelenOut, LaneField::kAvg},
    {"wavelen.out_min", kWavelenOut, LaneField::kMin},
    {"wavelen.out_max", kWavelenOut, LaneField::kMax},
    {"power.in_avg", kPowerIn, LaneField::kAvg},
    {"power.in_min", kPowerInMin, LaneField::kMin},
    {"power.in_max", kPowerInMax, LaneField::kMax},
    {"wavelen.in_avg", kWavelenIn, LaneField::kAvg},
    {"wavelen.in_min", kWavelenIn, LaneField::kMin},
    {"wavelen.in_max", kWavelenIn, LaneField::kMax},
};

// Needs a Count above 0. The average is a float, while the extremes stay integers.
Value Report(const Summary& summary, LaneField::Statistic statistic) {
  if (statistic == LaneField::kAvg) return static_cast<double>(summary.Sum) / summary.Count;
  return statistic == LaneField::kMin ? summary.Min : summary.Max;
}

void AssignLanes(jzdata::Record& record, base::SequentialReader& reader) {
  if (reader.Unread() < 4) return;
  const uint64_t lanes = reader.NextBigUint32();
  // The count is held in 64 bits so that the product cannot wrap: 0x20000000 lanes of 40 bytes
  // would come to 0 in 32 bits and pass. Checking before the loop means lanes are summarised all
  // together or not at all.
  if (reader.Unread() < lanes * kLaneWords * 4) return;
  std::array<Summary, kLaneWords> summaries;
  for (uint64_t lane = 0; lane < lanes; ++lane) {
    for (Summary& summary : summaries) summary.Add(reader.NextBigUint32());
  }
  for (const auto& [suffix, word, statistic] : kLaneFields) {
    if (summaries[word].Count == 0) continue;
    record.Fields.Set("netif.sfp.lanes"_field.Child(suffix), Report(summaries[word], statistic));
  }
}

Value sFlow5ExtendedUserBytesToString(uint64_t charset, base::ByteView bytes) {
  constexpr uint64_t kUtf8 = 106;
  // Returns before the charset is looked at, so an empty name is not reported as unsupported.
  if (bytes.empty()) return "";
  while (!bytes.empty() && bytes.front() == 0) bytes = bytes.subspan(1);
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  if (charset == kUtf8) return base::AsText(bytes);
  // Bytes in another charset are kept as hex without the outer zeros: "abc" in charset 3 ends in
  // 616263.
  return "unsupported charset: " + base::EncodeHex(bytes);
}

void AssignUser(Element& e, FieldName user, base::SequentialReader& reader) {
  const uint64_t charset = reader.NextBigUint32();
  TranslateWord(e, user.Child("charset"), charset, Enum<netenum::IanaCharsetName>);
  // The charset is already written here, so a structure cut off after it keeps that field and has
  // no name.
  if (reader.Unread() < 4) return;
  // Rounds up to whole words, 3 to 4, so that the reader stands at the next user afterwards. In 64
  // bits a length of UINT32_MAX does not wrap to a small one.
  const uint64_t padded = (uint64_t{reader.NextBigUint32()} + 3) / 4 * 4;
  e.Set(user.Child("name"), sFlow5ExtendedUserBytesToString(charset, reader.Next(padded)));
}

}  // namespace

void sflowCounterSfp(Element& e, base::ByteView bytes) {
  // Four module words of 4 bytes each; the lanes after them are optional.
  if (bytes.size() < 16) return;
  base::SequentialReader reader(bytes);
  constexpr Translator* kThousandths = With<AssignSflowReading, 1000>;
  TranslateWord(e, "netif.sfp.module.id"_field, reader.NextBigUint32(), sflowUint32);
  TranslateWord(e, "netif.sfp.module.lanes"_field, reader.NextBigUint32(), sflowUint32);
  TranslateWord(e, "netif.sfp.module.voltage.volts"_field, reader.NextBigUint32(), kThousandths);
  // Read as signed, unlike its neighbours, because temperatures fall below zero: -1000 becomes -1.
  TranslateWord(e, "netif.sfp.module.temp.degrees"_field, base::BigBytesToInt32(reader.Next(4)),
                kThousandths);
  AssignLanes(e.Record, reader);
}

void sflowCounterHostAdapters(Element& e, base::ByteView bytes) {
  if (bytes.size() < 4) return;
  base::SequentialReader reader(bytes);
  std::vector<Value> indexes, addresses;
  for (uint32_t adapters = reader.NextBigUint32(); adapters > 0; --adapters) {
    // An adapter needs at least an index and an address count. Returning here or below discards
    // everything, since the fields are set only after both loops.
    if (reader.Unread() < 8) return;
    indexes.emplace_back(reader.NextBigUint32());
    for (uint32_t count = reader.NextBigUint32(); count > 0; --count) {
      // Each address has 6 bytes and 2 of padding. A huge count ends at the first address that is
      // not there.
      const auto padded = reader.TryNext(8);
      if (!padded) return;
      addresses.emplace_back(base::EncodeHex(padded->first(6), ":"));
    }
  }
  // The two lists do not match by position, as an adapter may have no address or several. Adapters
  // without addresses leave an empty address list, but no adapters at all write nothing.
  if (indexes.empty()) return;
  e.Set("netif.index"_field, Value::UintList(std::move(indexes)));
  e.Set("netif.mac.addr"_field, Value::TextList(std::move(addresses)));
}

void sflow5FlowExtendedUser(Element& e, base::ByteView bytes) {
  if (bytes.size() < 10) return;
  base::SequentialReader reader(bytes);
  // The source user comes first on the wire, and its call leaves the reader at the destination.
  AssignUser(e, "flow.src.user"_field, reader);
  AssignUser(e, "flow.dst.user"_field, reader);
}

void sflowWifiCipherSuite(Element& e, base::ByteView bytes) {
  if (bytes.size() < 3) return;
  const std::string oui = base::EncodeHex(bytes.first(3), ":");
  // All bytes after the OUI form one number: 00 0f ac 04 gives OUI 00:0f:ac and suite 4.
  const uint64_t suite = base::BigBytesToUint64(bytes.subspan(3));
  const auto name = netenum::SflowWifiCipherSuiteName(oui, suite);
  e.Set("oui", oui);
  e.SetKey("id", suite);
  e.Set("name", name ? Value::Static(*name) : fmt::format("unknown (OUI: {}, ID: {})", oui, suite));
}

}  // namespace marrowgate::translate
