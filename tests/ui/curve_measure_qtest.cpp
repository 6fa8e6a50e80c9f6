// The curve window's measuring: the cursor click rules and labels, the
// vertical range of a graph and the value read-out under the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/curve_cursors.h"
#include "ui/curve_scale.h"

namespace orvex::ui {
namespace {

// Walks the click rules: a first click makes A follow the pointer, `move` drags the following
// cursor, and a second click places it. Once A is placed, a click far from it starts B. With both
// placed, a click takes up the nearer cursor. At 225 the distances to A at 140 and to B at 310 are
// both 85, and the tie goes to B.
TEST(CurveCursors, ClicksPlaceAThenBThenTakeUpTheNearer) {
  CurveCursors c;
  c.click(100, 0.1);  // A follows
  EXPECT_TRUE(c.a.following);
  EXPECT_TRUE(c.a.drawn);
  c.move(120, 0.12);
  EXPECT_EQ(c.a.x, 120);
  c.click(120, 0.12);  // A placed
  EXPECT_TRUE(c.a.placed());
  c.click(300, 0.3);  // far from A: B follows
  EXPECT_TRUE(c.b.following);
  c.move(310, 0.31);
  EXPECT_TRUE(c.a.placed());
  EXPECT_EQ(c.a.x, 120);
  c.click(310, 0.31);  // B placed
  EXPECT_TRUE(c.bothPlaced());

  c.click(140, 0.14);  // nearer to A
  EXPECT_TRUE(c.a.following);
  EXPECT_FALSE(c.b.following);
  c.click(140, 0.14);
  EXPECT_TRUE(c.bothPlaced());
  c.click(225, 0.225);  // equally far from 140 and 310: B
  EXPECT_TRUE(c.b.following);

  c.clear();
  EXPECT_FALSE(c.a.drawn);
  EXPECT_FALSE(c.b.drawn);
  EXPECT_EQ(c.labelA(), "");
  EXPECT_EQ(c.timeDifferenceLabel(), "");
}

// A click 8 pixels from a placed A (100 to 108) takes A up again instead of starting B, so B stays
// undrawn.
TEST(CurveCursors, AClickNearAPlacedATakesItUpAgain) {
  CurveCursors c;
  c.click(100, 0.1);
  c.click(100, 0.1);
  c.click(108, 0.108);  // within 9 pixels
  EXPECT_TRUE(c.a.following);
  EXPECT_FALSE(c.b.drawn);
}

TEST(CurveCursors, LabelsInSecondsOrMilliseconds) {
  struct Row {
    double a;
    double b;
    const char* labelA;
    const char* dT;
    const char* f;
  };
  const Row rows[] = {
      {0.25, 0.27, "Ta=0.25s", "dT=20ms", "f=50Hz"},
      {0.05, 0.0512, "Ta=50ms", "dT=1.2ms", "f=833Hz"},
      {1.5, 3.5, "Ta=1.5s", "dT=2s", "f=0.5Hz"},
      {0.3, 0.30005, "Ta=0.3s", "dT=0.05ms", "f=---Hz"},
      {0.1234567, 0.5, "Ta=0.1235s", "dT=0.377s", "f=2.66Hz"},
  };
  // The third click at x=400 starts B following at `row.b` without placing it, so the labels are
  // read while B still follows. For the first row, dT is 0.27 - 0.25 = 20ms and f is 1 / 0.02 s =
  // 50Hz. At dT=0.05ms the frequency is shown as ---.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.labelA);
    CurveCursors c;
    c.click(10, row.a);
    c.click(10, row.a);
    EXPECT_EQ(c.timeDifferenceLabel(), "");  // one cursor: no difference
    c.click(400, row.b);
    EXPECT_EQ(c.labelA(), row.labelA);
    EXPECT_EQ(c.timeDifferenceLabel(), row.dT);
    EXPECT_EQ(c.frequencyLabel(), row.f);
  }
}

// There is no backup at first, so `restore` fails. B is only following when `backUp` runs, yet
// after `restore` both cursors count as placed. A second `restore` fails because the backup is
// used up.
TEST(CurveCursors, BackupComesBackOnceAndWithoutFollowing) {
  CurveCursors c;
  EXPECT_FALSE(c.restore());
  c.click(10, 0.1);
  c.click(10, 0.1);
  c.click(200, 0.2);
  c.backUp();
  c.clear();
  ASSERT_TRUE(c.restore());
  EXPECT_TRUE(c.bothPlaced());
  EXPECT_DOUBLE_EQ(c.b.time, 0.2);
  EXPECT_FALSE(c.restore());
}

// The description points into the caller's vector, so `values` must outlive every use of the
// result. Both `recordLength` and `available` cover every value.
engine::RecordingDescription oneColumn(const std::vector<float>& values) {
  engine::RecordingDescription recording;
  recording.buffer = values.data();
  recording.columns = 1;  // only the spare cell: column 0 reads it as the signal
  recording.recordLength = static_cast<int>(values.size());
  recording.available = static_cast<int>(values.size());
  return recording;
}

TEST(CurveScale, VerticalRangeOfTheRecordsOnShow) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    std::vector<float> values;
    double lower;
    double upper;
  };
  const Row rows[] = {
      {"zero signal", {0, 0, 0}, -0.001, 0.001},
      {"constant 3 on 0..6", {3, 3, 3}, 0.0, 6.0},
      {"constant -2 on -4..0", {-2, -2}, -4.0, 0.0},
      {"span with 5 % margins, rounded", {5.7, 10.0}, 5.0, 11.0},
      {"both sides of zero", {-0.0152, 0.35}, -0.04, 0.37},
      {"undefined values left out", {nan, 1.0, inf, 2.0, -inf}, 0.9, 2.1},
      {"nothing but undefined values", {nan, inf}, -0.001, 0.001},
  };
  // Worked cases: 5.7..10 spans 4.3, and 5 % margins give 5.485..10.215, which is rounded outward
  // to 5..11. For -0.0152..0.35 the margin is about 0.0183, giving -0.0335..0.3683 and then
  // -0.04..0.37. NaN and infinities are skipped, so the range is 1..2 plus margins, 0.9..2.1. With
  // no defined value at all, the result falls back to the same ±0.001 as the zero signal.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const AxisRange range = verticalRange(oneColumn(row.values), {0}, 0, 100);
    EXPECT_NEAR(range.lower, row.lower, 1e-9);
    EXPECT_NEAR(range.upper, row.upper, 1e-9);
    EXPECT_FALSE(range.forced);
  }
}

// Row 0 lies before the first record asked for, and row 4 lies past `available`. Only 1, 2 and 3
// count, even though 10 records are requested, so both 100s are left out.
TEST(CurveScale, RangeCoversOnlyTheRecordsOnShowAndAvailable) {
  std::vector<float> values = {100, 1, 2, 3, 100};
  engine::RecordingDescription recording = oneColumn(values);
  recording.available = 4;  // the last row is not filled yet
  const AxisRange range = verticalRange(recording, {0}, 1, 10);
  EXPECT_NEAR(range.lower, 0.9, 1e-9);
  EXPECT_NEAR(range.upper, 3.1, 1e-9);
}

TEST(CurveScale, ReadoutDecimalsAndText) {
  struct Row {
    double lower;
    double upper;
    int decimals;
  };
  // Narrower ranges get more decimals: 0..6 gets none, 5..11 gets two and ±0.001 gets five.
  const Row rows[] = {{0.0, 6.0, 0}, {10.0, 20.0, 0}, {5.0, 11.0, 2}, {-0.04, 0.37, 4}, {-0.001, 0.001, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.upper);
    EXPECT_EQ(readoutDecimals({row.lower, row.upper, false}), row.decimals);
  }
  // The text starts with two spaces, always carries a sign, and pads to the given number of
  // decimals.
  EXPECT_EQ(readoutText("pv", 1.25, 2), "  pv=+1.25");
  EXPECT_EQ(readoutText("mv", -0.5, 3), "  mv=-0.500");
  EXPECT_EQ(readoutText("n", 7.0, 0), "  n=+7");
}

}  // namespace
}  // namespace orvex::ui
