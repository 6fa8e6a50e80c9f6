/*
 * Tests FixedTable, a table with a capacity fixed at compile time whose push reports failure once
 * full and whose copies are independent, and Result, which holds either a value or a Status and
 * tests true only with a value.
 */
#include "base/fixed_table.h"
#include "base/status.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex {
namespace {

TEST(FixedTable, PushStopsAtCapacityAndCopiesDeep) {
  FixedTable<int, 3> table;
  EXPECT_TRUE(table.push(1));
  EXPECT_TRUE(table.push(2));
  EXPECT_TRUE(table.push(3));
  // At capacity 3 the fourth push returns false and the count stays 3.
  EXPECT_FALSE(table.push(4));
  EXPECT_EQ(table.count(), 3u);
  FixedTable<int, 3> copy = table;
  copy[0] = 9;
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(copy[0], 9);
}

TEST(FixedTable, EntriesStayInPlaceWhileTheTableGrowsAndInCopies) {
  FixedTable<std::string, 1000> table;
  ASSERT_TRUE(table.push("first"));
  // The address is taken before 999 more pushes and must not change, so growth never moves
  // existing entries.
  const std::string* first = &table[0];
  for (int i = 1; i < 1000; ++i) ASSERT_TRUE(table.push(std::to_string(i)));
  EXPECT_EQ(first, &table[0]);
  EXPECT_EQ(*first, "first");
  table.truncate(2);
  EXPECT_EQ(table.count(), 2u);
  FixedTable<std::string, 1000> copy = table;
  const std::string* copied = &copy[0];
  // Pushing a reference to one of the table's own entries must still copy the text "1" into the
  // new slot.
  ASSERT_TRUE(copy.push(copy[1]));  // an entry of the table itself
  for (int i = 0; i < 900; ++i) ASSERT_TRUE(copy.push("x"));
  EXPECT_EQ(copied, &copy[0]);
  EXPECT_EQ(copy[2], "1");
  EXPECT_EQ(table.count(), 2u);
}

TEST(Result, CarriesValueOrStatus) {
  Result<int> good = 5;
  Result<int> bad = Status::error(StatusKind::NotFound, "x.txt");
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 5);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.status().kind(), StatusKind::NotFound);
}

}  // namespace
}  // namespace orvex
