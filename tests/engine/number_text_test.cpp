// Long times on the status line and the time axis, readable at any length.
#include "engine/number_text.h"

#include <gtest/gtest.h>

namespace orvex::engine {
namespace {

// The rows show three forms. Up to 9999 the time is whole milliseconds. Next come seconds with at
// most two decimals and no trailing zeros (12345 gives 12.35s). From one hour it is h, m and s:
// 1e8 ms is 100000 s, which is 27h46m40s.
TEST(NumberText, DurationsNeverInExponentForm) {
  struct Row {
    double ms;
    const char* text;
  };
  const Row rows[] = {
      {0, "0ms"},          {1, "1ms"},           {1120, "1120ms"},        {8000, "8000ms"},
      {9999, "9999ms"},    {12000, "12s"},       {12345, "12.35s"},       {600000, "600s"},
      {2000000, "2000s"},  {3600000, "1h0m0s"},  {30330000, "8h25m30s"},  {1e8, "27h46m40s"},
  };
  for (const Row& row : rows) EXPECT_EQ(durationText(row.ms), row.text) << row.ms;
}

// Decimals follow the tick step: 0.2 gives one, 0.05 and 0.25 give two, 0.125 gives three and 5000
// gives none. A -0.0 value prints with no sign.
TEST(NumberText, AxisLabelsTakeTheirDecimalsFromTheTickStep) {
  struct Row {
    double value;
    double step;
    const char* text;
  };
  const Row rows[] = {
      {0.4, 0.2, "0.4"},  {0.15, 0.05, "0.15"}, {1, 0.2, "1.0"},    {20000, 5000, "20000"},
      {3e7, 1e7, "30000000"}, {2, 1, "2"},       {0.0, 0.25, "0.00"}, {-0.0, 0.5, "0.0"},
      {1.125, 0.125, "1.125"},
  };
  for (const Row& row : rows) EXPECT_EQ(axisTimeText(row.value, row.step), row.text) << row.value;
}

}  // namespace
}  // namespace orvex::engine
