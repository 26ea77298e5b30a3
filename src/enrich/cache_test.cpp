/*
 * Checks what the cache returns, how long it keeps entries and lent answers, and how address keys
 * compare. Stores go through Merge, which adds fields to an existing answer, or Replace, which
 * swaps the value. A custodian thread expires entries in the background, so tests that wait for
 * expiry poll for the outcome.
 */
#include "enrich/cache.h"

#include <atomic>

#include <gtest/gtest.h>

#include "enrich/address_key.h"
#include "testkit/wait.h"

namespace marrowgate::enrich {
namespace {

using jzdata::Value;

Answer AnswerOf(std::initializer_list<jzdata::Field> fields) {
  Attributes attributes;
  for (const auto& [name, value] : fields) attributes.Set(name, value);
  return Share(attributes);
}

TEST(Cache, MergesIntoANewAnswer) {
  int hits = 0;
  int misses = 0;
  Cache<int> cache({.CacheHitFunc = [&] { ++hits; }, .CacheMissFunc = [&] { ++misses; }});
  EXPECT_FALSE(cache.Find(1));
  EXPECT_TRUE(cache.Merge(1, AnswerOf({{"a"_field, 1}, {"b"_field, 1}})));
  // Held across the next Merge to show that merging leaves a lent answer alone: `before` keeps b =
  // 1 while `after` has b = 2.
  const Answer before = cache.Find(1).value();
  EXPECT_FALSE(cache.Merge(1, AnswerOf({{"b"_field, 2}})));

  const Answer after = cache.Find(1).value();
  EXPECT_EQ(*after->Find("a"_field), Value(1));
  EXPECT_EQ(*after->Find("b"_field), Value(2));
  EXPECT_EQ(*before->Find("b"_field), Value(1));
  // The first Find missed and the two later ones hit; neither Merge counts as a lookup.
  EXPECT_EQ(std::tuple(hits, misses, cache.Size()), std::tuple(2, 1, 1U));

  cache.Purge(1);
  EXPECT_FALSE(cache.Find(1));
}

TEST(Cache, FreesOldAnswersOnlyAfterThoseLentComeBack) {
  Cache<int> cache({.Custodian = {.PassDelay = 0}});
  std::weak_ptr<const Attributes> first;
  {
    const Answer answer = AnswerOf({{"a"_field, 1}});
    first = answer;
    cache.Replace(1, answer);
  }
  std::optional<Answer> lent = cache.Find(1);
  for (int i = 0; i < 1000; ++i) cache.Replace(1, AnswerOf({}));
  cache.Purge(1);
  ASSERT_FALSE(first.expired());
  EXPECT_EQ(*lent.value()->Find("a"_field), Value(1));
  // The lent copy must be the last owner by now, so dropping it frees the first answer at once,
  // with no further store or pass.
  lent.reset();
  EXPECT_TRUE(first.expired());
}

TEST(Cache, ReplacesAndFindsByAView) {
  Cache<std::string, int> cache({});
  cache.Replace("key", 1);
  cache.Replace("key", 2);
  EXPECT_EQ(cache.Find(std::string_view("key")), 2);
  EXPECT_EQ(cache.Entries(), (std::vector{std::pair<std::string, int>("key", 2)}));
}

TEST(Cache, OnlyStoresKeepAnEntryAlive) {
  std::atomic<int> expired = 0;
  Cache<int, int> lasting({.Custodian = {.TTL = INT64_MAX, .PassDelay = 0}});
  Cache<int, int> cache({.Custodian = {.TTL = 1, .PassDelay = 0},
                         .ExpiredFunc = [&](int key) { expired += key == 1; }});
  lasting.Replace(1, 0);
  cache.Replace(2, 0);
  cache.Replace(1, 0);
  int births = 0;
  EXPECT_TRUE(testkit::WaitFor([&] {
    // Storing key 2 on each poll renews it, so Replace must never report it as new, while finding
    // key 1 must not prolong its life.
    births += cache.Replace(2, 0);
    return !cache.Find(1) && expired == 1;
  }));
  EXPECT_EQ(births, 0);
  EXPECT_TRUE(lasting.Find(1));
}

TEST(Cache, WorkersRaceWithTheCustodian) {
  // With a negative TTL an entry is already expired when stored, so passes delete keys while the
  // workers look them up and merge them again.
  Cache<int> cache({.Custodian = {.TTL = -1, .PassDelay = 0}});
  {
    // The threads join at the end of this block, so the wait for an empty cache begins after the
    // last store.
    std::vector<std::jthread> workers;
    for (int worker = 0; worker < 4; ++worker) {
      workers.emplace_back([&] {
        for (int i = 0; i < 10'000; ++i) {
          const int key = i % 500;
          if (const auto hit = cache.Find(key)) {
            ASSERT_EQ(*(*hit)->Find("key"_field), Value(key));
          } else {
            cache.Merge(key, AnswerOf({{"key"_field, key}}));
          }
        }
      });
    }
  }
  EXPECT_TRUE(testkit::WaitFor([&] { return cache.Size() == 0; }));
}

TEST(AddressKey, IsTheTextOfAnAddress) {
  const auto binary = [](const char* text) { return AddressKey(*base::IPAddress::Parse(text)); };
  Cache<AddressKey, int> cache({});
  int next = 0;
  // Six spellings make six separate keys, numbered 0 to 5. A parsed address matches its canonical
  // text, so "2001:0db8::1" finds 2 when parsed but 3 when used as text.
  for (const char* text : {"10.0.0.1", "::ffff:10.0.0.1", "2001:db8::1", "2001:0db8::1", "x", ""}) {
    EXPECT_TRUE(cache.Replace(text, next++)) << text;
    EXPECT_EQ(AddressKey(text).String(), text);
  }
  EXPECT_EQ(cache.Find(binary("10.0.0.1")), 0);
  EXPECT_EQ(cache.Find(binary("::ffff:10.0.0.1")), 0);
  EXPECT_EQ(cache.Find(binary("2001:0db8::1")), 2);
  EXPECT_EQ(cache.Find(AddressKey("2001:0db8::1")), 3);
}

}  // namespace
}  // namespace marrowgate::enrich
