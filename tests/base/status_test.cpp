#include "base/fixed_table.h"
#include "base/status.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

TEST(FixedTable, PushStopsAtCapacityAndCopiesDeep) {
  FixedTable<int, 3> table;
  EXPECT_TRUE(table.push(1));
  EXPECT_TRUE(table.push(2));
  EXPECT_TRUE(table.push(3));
  EXPECT_FALSE(table.push(4));
  EXPECT_EQ(table.count(), 3u);
  FixedTable<int, 3> copy = table;
  copy[0] = 9;
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(copy[0], 9);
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
