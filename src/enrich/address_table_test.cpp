/*
 * Looks up addresses in one table of overlapping entries. Each value is its own key, so a result
 * names the entry that won.
 */
#include "enrich/address_table.h"

#include <gtest/gtest.h>

namespace marrowgate::enrich {
namespace {

TEST(AddressTable, AnAddressBeatsARangeAndARangeBeatsANetwork) {
  AddressTable<std::string> table;
  for (const char* key : {"10.0.0.0/8", "10.0.1.9/24", "10.0.0.4/31", "10.0.0.1-10.0.0.99",
                          "10.0.0.5 - 10.0.0.9", "10.0.0.6-10.0.0.10", "10.0.0.7",
                          "11.0.0.9-11.0.0.1", "2001:DB8::1", "255.0.0.0-1::", "router"}) {
    table.Add(key, key);
  }
  for (const auto& [ip, key] : {std::pair("10.0.0.7", "10.0.0.7"),
                                {"10.0.0.9", "10.0.0.5 - 10.0.0.9"},
                                {"10.0.0.10", "10.0.0.6-10.0.0.10"},
                                {"10.0.0.4", "10.0.0.1-10.0.0.99"},
                                {"10.0.1.1", "10.0.1.9/24"},
                                {"10.0.0.100", "10.0.0.0/8"},
                                {"255.1.1.1", "255.0.0.0-1::"},
                                {"11.0.0.5", "none"},
                                {"2001:db8::1", "none"},
                                {"router", "none"}}) {
    const std::string* const best = table.Find(ip).Best();
    EXPECT_EQ(best ? *best : "none", key) << ip;
  }
}

}  // namespace
}  // namespace marrowgate::enrich
