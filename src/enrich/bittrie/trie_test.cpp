/*
 * Checks the trie against a multiset of key texts and values through random insertions and
 * deletions, with a lookup after each step and a full visit at the end. A second test covers the
 * packing of bits.
 */
#include "enrich/bittrie/trie.h"

#include <random>
#include <set>

#include <gtest/gtest.h>

namespace marrowgate::bittrie {
namespace {

std::string TextOf(const Bits& bits) {
  std::string text;
  for (int i = 0; i < bits.Length; ++i) text += bits[i] ? '1' : '0';
  return text;
}

// Few bits vary, so that keys often meet; some of them lie past the key's end.
Bits RandomKey(std::mt19937& random) {
  constexpr int kLengths[] = {0, 1, 2, 3, 63, 64, 65, 127, 128};
  Bits key{0, kLengths[random() % std::size(kLengths)]};
  for (const int bit : {127, 126, 125, 64, 63, 0}) key.Word |= base::Uint128{random() % 2} << bit;
  return key;
}

TEST(Trie, AgreesWithAPlainList) {
  std::mt19937 random(1);
  Trie trie;
  std::multiset<std::pair<std::string, Trie::Value>> model;
  for (int step = 0; step < 6000; ++step) {
    const Bits key = RandomKey(random);
    // Half the value is the key's length, which lets the order of results be checked below: length
    // 64 gives 128 or 129.
    const std::pair entry(TextOf(key), Trie::Value(key.Length * 2 + random() % 2));
    const bool growing = step / 500 % 2 == 0;
    // The model holds a pair at most once, so its `erase`, which removes all equals, agrees with a
    // `Delete` that removes one. Every second run of 500 steps only deletes, which shrinks the
    // trie again.
    if (growing && random() % 4 == 0 && !model.contains(entry)) {
      trie.Insert(key, entry.second);
      model.insert(entry);
    } else {
      ASSERT_EQ(trie.Delete(key, entry.second), model.erase(entry) == 1) << step;
    }

    const Bits probe = RandomKey(random);
    const std::string text = TextOf(probe);
    std::multiset<Trie::Value> covering;
    size_t exact = 0;
    for (const auto& [stored, value] : model) {
      if (text.starts_with(stored)) covering.insert(value);
      exact += text == stored;
    }
    const auto found = trie.Query(probe);
    ASSERT_EQ(std::multiset(found.begin(), found.end()), covering) << step;
    ASSERT_TRUE(std::ranges::is_sorted(found, {}, [](auto value) { return value / 2; }));
    ASSERT_EQ(trie.At(probe).size(), exact);
  }

  decltype(model) visited;
  trie.ForEach([&](const Bits& key, Trie::Value value) { visited.emplace(TextOf(key), value); });
  EXPECT_EQ(visited, model);
}

TEST(Bits, PacksFromTheTop) {
  // The word starts as all ones, so `Then(false)` has to clear its bit, and the ones past the
  // third bit must not reach the byte: 101 and five zeros are 0xa0.
  const Bits bits = Bits{~base::Uint128{0}, 0}.Then(true).Then(false).Then(true);
  EXPECT_EQ(bits.Bytes(), base::Bytes{0xa0});
}

}  // namespace
}  // namespace marrowgate::bittrie
