/*
 * Tests small string and number helpers: comma-terminated lists, fields of a comma-separated data
 * line, keyed fields, substring removal, ASCII lowering, decimal and hex digit parsing, zero and
 * blank padding, elapsed-time text, and two rounding helpers. Each table row records an exact
 * expected output. The rows pin down edge cases such as empty text, overflow, negative or absurd
 * arguments, NaN and infinities, which the helpers must answer with a fixed value rather than
 * fail.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvex::base {
namespace {

TEST(CommaLists, JoinAndSplit) {
  // Every item gets a trailing comma, so an empty list is "" and one empty item is ",".
  EXPECT_EQ(CommaJoin({"a", "b"}), "a,b,");
  EXPECT_EQ(CommaJoin({}), "");
  EXPECT_EQ(CommaJoin({""}), ",");

  struct Row {
    const char* text;
    std::vector<std::string> expected;
  };
  // Split results are appended after the existing "kept" entry. Only pieces closed by a comma
  // count, so "a,b" gives just "a".
  const Row rows[] = {
      {"a,,b,", {"a", "", "b"}},
      {"a,b", {"a"}},
      {"", {}},
      {",", {""}},
      {"ソ,表,", {"ソ", "表"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<std::string> list = {"kept"};
    CommaSplit(row.text, list);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), row.expected.begin(), row.expected.end());
    EXPECT_EQ(list, expected);
  }
  // A join splits back to the same list.
  std::vector<std::string> back;
  // Every joined item ends in a comma, so splitting recovers each one, empty and spaced items
  // included.
  CommaSplit(CommaJoin({"x", "", "y z"}), back);
  EXPECT_EQ(back, (std::vector<std::string>{"x", "", "y z"}));
}

TEST(CommaField, FieldsOfADataLine) {
  struct Row {
    const char* text;
    int n;
    const char* expected;
  };
  // Field n counts from 0, and a field needs a closing comma or "\n". So "7" without a newline
  // gives "" and "a,b," has no field 2.
  const Row rows[] = {
      {"1.5,2.5\n", 0, "1.5"}, {"1.5,2.5\n", 1, "2.5"}, {"1.5,2.5\n", 2, ""},
      {"7\n", 0, "7"},         {"7", 0, ""},            {"", 0, ""},
      {",,3\n", 2, "3"},       {",,3\n", 1, ""},        {"a,b,", 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " field " + std::to_string(row.n));
    EXPECT_EQ(CommaField(row.text, row.n), row.expected);
  }
}

TEST(TextEdits, KeyFieldRemoveAllLowerAscii) {
  // The value runs from the end of the key up to the next comma or the end of the text; a missing
  // key gives "".
  EXPECT_EQ(KeyField("adRange=5,adOS=3", "adOS="), "3");
  EXPECT_EQ(KeyField("adRange=5,adOS=3", "adRange="), "5");
  EXPECT_EQ(KeyField("adRange=5", "adOS="), "");
  EXPECT_EQ(KeyField("x=", "x="), "");

  EXPECT_EQ(RemoveAll("a b c", " "), "abc");
  EXPECT_EQ(RemoveAll("aabb", "ab"), "");  // a removal can join a new occurrence
  EXPECT_EQ(RemoveAll("abc", ""), "abc");
  EXPECT_EQ(RemoveAll("abc", "x"), "abc");

  EXPECT_EQ(LowerAscii("AdRange=ZZ_09"), "adrange=zz_09");
  EXPECT_EQ(LowerAscii("ＡＢソ"), "ＡＢソ");  // only ASCII letters change
}

TEST(DigitStrings, DecimalAndHexValues) {
  struct Row {
    const char* text;
    int32_t decimal;
    int32_t hex;
  };
  // DecimalValue accepts digits only, with no sign, giving -1 for any other character and clamping
  // overflow to INT32_MAX. HexValue accepts either letter case and keeps the low 32 bits, so
  // eleven nines lose their top three digits and leave 0x99999999. Empty text is 0 for both.
  const Row rows[] = {
      {"", 0, 0},
      {"0", 0, 0},
      {"123", 123, 0x123},
      {"7fffff", -1, 8388607},
      {"1g", -1, -1},
      {"-1", -1, -1},  // no sign accepted
      {"1.5", -1, -1},
      {"ABCdef", -1, 0xABCDEF},
      {"ffffffff", -1, -1},
      {"100000000", 100000000, 0},  // bits shifted out are lost
      {"2147483647", 2147483647, 0x47483647},  // the top two digits shift out
      {"99999999999", std::numeric_limits<int32_t>::max(), static_cast<int32_t>(0x99999999u)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(DecimalValue(row.text), row.decimal);
    EXPECT_EQ(HexValue(row.text), row.hex);
  }
}

TEST(Padding, ZeroAndBlank) {
  // Zeros are added on the left up to the width and nothing is cut. A minus sign counts as a
  // character with the zeros before it, so -5 at width 4 is "00-5".
  EXPECT_EQ(ZeroPadded(7, 3), "007");
  EXPECT_EQ(ZeroPadded(1234, 3), "1234");
  EXPECT_EQ(ZeroPadded(0, 0), "0");
  EXPECT_EQ(ZeroPadded(-5, 4), "00-5");
  // Blanks pad the same way, and a negative width adds nothing.
  EXPECT_EQ(BlankPadded(42, 4), "  42");
  EXPECT_EQ(BlankPadded(4096, 4), "4096");
  EXPECT_EQ(BlankPadded(5, -1), "5");
}

TEST(DurationText, DaysHoursMinutesSeconds) {
  struct Row {
    double seconds;
    const char* expected;
  };
  // Seconds are truncated, so 4.7 shows as 04. A "day" prefix with two spaces appears only from
  // one day up, with no cap on days, and negative, NaN and infinite inputs read "00:00:00".
  const Row rows[] = {
      {86400 + 2 * 3600 + 3 * 60 + 4.7, "1day  02:03:04"},
      {59.9, "00:00:59"},
      {86400, "1day  00:00:00"},
      {0, "00:00:00"},
      {3600 * 10 + 61, "10:01:01"},
      {86400.0 * 400 + 0.5, "400day  00:00:00"},
      {-5, "00:00:00"},
      {std::nan(""), "00:00:00"},
      {std::numeric_limits<double>::infinity(), "00:00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(DurationText(row.seconds), row.expected);
  }
}

TEST(RoundTime, RoundsToTheNextRoundNumber) {
  struct Row {
    float x;
    bool roundUp;
    float value;
    float step;
  };
  // A value already on its step is returned as is (10, 65, 45); otherwise it moves to the next
  // multiple. The step depends on size and direction: 29.5 rounds up to 32 with step 4 but down to
  // 30 with step 2, and 1234 goes to 1400 with step 200.
  const Row rows[] = {
      {1, true, 1, 0.2f},    {7.3f, true, 8, 1},      {35, true, 36, 4},
      {0.55f, true, 0.55f, 0.05f},                    {10, true, 10, 2},
      {29.5f, true, 32, 4},  // 29.5 + 0.9 reaches 30
      {29.5f, false, 30, 2}, {65, true, 65, 5},       {69.5f, true, 70, 10},
      {99.5f, true, 100, 10},                        {1234, true, 1400, 200},
      {45, false, 45, 5},    {0.25f, true, 0.26f, 0.02f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + (row.roundUp ? " up" : " down"));
    // The step starts at -1 so the checks see that every call writes it.
    float step = -1;
    EXPECT_FLOAT_EQ(RoundTime(row.x, row.roundUp, step), row.value);
    EXPECT_FLOAT_EQ(step, row.step);
  }
}

TEST(RoundTime, InputsWithoutAScaleStillGiveAUsableStep) {
  // Zero, negatives, NaN and minus infinity all give 0 with a step of 1.
  const float odd[] = {0.0f, -3.0f, std::nanf(""), -std::numeric_limits<float>::infinity()};
  for (float x : odd) {
    SCOPED_TRACE(x);
    float step = -1;
    EXPECT_EQ(RoundTime(x, true, step), 0.0f);
    EXPECT_EQ(step, 1.0f);
  }
  float step = -1;
  // For these extremes only finiteness and positivity are checked, not exact values.
  float value = RoundTime(std::numeric_limits<float>::infinity(), true, step);
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_GT(step, 0.0f);
  value = RoundTime(std::numeric_limits<float>::denorm_min(), true, step);
  EXPECT_GT(value, 0.0f);
  EXPECT_GT(step, 0.0f);
  value = RoundTime(std::numeric_limits<float>::max(), false, step);
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_TRUE(std::isfinite(step));
}

TEST(RoundRangeOutward, WidensToSignificantDigits) {
  struct Row {
    double a, b;
    int d;
    double wantA, wantB;
  };
  // The step is d significant digits of the larger magnitude. The greater of a and b rounds up to
  // it and the lesser down, whichever argument holds which: with -1.23 and 4.56 the step is 0.1,
  // so the results are -1.3 and 4.6.
  const Row rows[] = {
      {1.23, 4.56, 2, 1.2, 4.6},
      {-4.56, -1.23, 2, -4.6, -1.2},
      {-1.23, 4.56, 2, -1.3, 4.6},
      {10.5, 5.2, 2, 11, 5},
      {0.37, -0.021, 2, 0.37, -0.03},
      {4.56, 4.56, 2, 4.6, 4.5},  // equal magnitudes: a is the larger
      {0, 6, 2, -0.0, 6},
      {-0.001, 0.001, 2, -0.001, 0.001},
      {123456, 1, 3, 124000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.a) + ", " + std::to_string(row.b));
    double a = row.a, b = row.b;
    RoundRangeOutward(a, b, row.d);
    // The tolerance is relative because the rounded results come from floating arithmetic on a
    // power-of-ten step.
    EXPECT_NEAR(a, row.wantA, 1e-12 * std::max(1.0, std::fabs(row.wantA)));
    EXPECT_NEAR(b, row.wantB, 1e-12 * std::max(1.0, std::fabs(row.wantB)));
  }
}

TEST(RoundRangeOutward, BoundsWithoutAScaleAreLeftAlone) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double a, b;
    int d;
  };
  // A zero range, an infinite bound or NaN leaves both bounds unchanged.
  const Row rows[] = {{0, 0, 2}, {inf, 1, 2}, {1, -inf, 2}, {std::nan(""), 1, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.a) + ", " + std::to_string(row.b));
    double a = row.a, b = row.b;
    RoundRangeOutward(a, b, row.d);
    EXPECT_TRUE((std::isnan(row.a) && std::isnan(a)) || a == row.a);
    EXPECT_EQ(b, row.b);
  }
  // An absurd digit count is held in range instead of looping forever.
  double a = 1.5, b = 3.25;
  // 400 digits leaves 3.25 as it is. The later -4 acts as one digit, so 3.25 rounds up to 4.
  RoundRangeOutward(a, b, 400);
  EXPECT_DOUBLE_EQ(b, 3.25);
  RoundRangeOutward(a, b, -4);
  EXPECT_DOUBLE_EQ(b, 4);
  // Magnitudes at the ends of the double range still end.
  a = std::numeric_limits<double>::denorm_min();
  b = 1e300;
  // A denormal and 1e300 in one range must still finish with a finite bound near 1e300.
  RoundRangeOutward(a, b, 2);
  EXPECT_TRUE(std::isfinite(b));
  EXPECT_GT(b, 9e299);
}

}  // namespace
}  // namespace orvex::base
