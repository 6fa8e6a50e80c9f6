// The project file's keys and the one reader of its parameter and graph lines.
#include "base/project_keys.h"

#include <gtest/gtest.h>

#include <array>

namespace orvex::base {
namespace {

// Two rules are checked for every key: it opens with "#" and closes with "=", and no key occurs
// inside any other key, which the inner loop tests pair by pair.
TEST(ProjectKeys, EveryKeyIsFoundOnlyOnItsOwnLine) {
  using namespace projectkey;
  const std::array keys = {kTopMain,  kLeftMain,  kHeightMain, kWidthMain,   kTopSim,  kLeftSim,  kHeightSim,
                           kWidthSim, kTopCurve,  kLeftCurve,  kHeightCurve, kWidthCurve, kWidthCon, kPosSplit,
                           kPosSplitC, kPosVar,   kViewTrack,  kViewSim,     kDtMsec,  kThin,     kRecTime,
                           kConChk,   kTStop,     kTDisp,      kTRec};
  for (std::string_view key : keys) {
    SCOPED_TRACE(std::string(key));
    EXPECT_TRUE(key.starts_with("#") && key.ends_with("="));
    // Keys are searched as substrings: one key inside another's line would
    // read or overwrite the wrong setting.
    for (std::string_view other : keys) {
      // Each key contains itself, so the pair of a key with itself is skipped.
      if (other != key) {
        // The closing "=" is what lets a key that shares the start of a longer one, such as
        // "#posSplit=" and "#posSplitC=", still not occur inside it.
        EXPECT_EQ(std::string(other).find(key), std::string::npos) << other;
      }
    }
  }
}

TEST(ProjectKeys, ParameterFieldsSplitAtTheirCommas) {
  struct Row {
    const char* text;
    const char* value;
    std::optional<std::string> lower;
    std::optional<std::string> upper;
  };
  // A value is split at its first two commas. A field that is absent stays nullopt, an empty field
  // between commas is "", and the upper bound keeps any further commas.
  const Row rows[] = {
      {"2.5,0,10", "2.5", "0", "10"},
      {"2.5", "2.5", std::nullopt, std::nullopt},
      {"2.5,1", "2.5", "1", std::nullopt},
      {"2.5,,", "2.5", "", ""},
      {"1,2,3,4", "1", "2", "3,4"},  // the upper bound takes the rest
      {"", "", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const ParameterFields fields = SplitParameterFields(row.text);
    EXPECT_EQ(fields.value, row.value);
    EXPECT_EQ(fields.lower, row.lower);
    EXPECT_EQ(fields.upper, row.upper);
  }
  // Joining is the inverse of the first row: commas go between the three fields.
  EXPECT_EQ(JoinParameterFields("2.5", "0", "10"), "2.5,0,10");
  EXPECT_EQ(ParameterKey("Kp"), "@Kp=");
}

TEST(ProjectKeys, ParameterNamesComeFromParameterLinesOnly) {
  // The name comes only from lines starting with "@" that have a non-empty name before "=".
  // "x@Ti=1", "@=1,0,1" and "@Td" give none, and the second "@Kp" line adds nothing, so names come
  // once each in first-seen order.
  const ProjectLines lines = {"#dtMsec=1", "@Kp=2.0,0.0,10.0", "&0=sp,pv,", "@=1,0,1", "x@Ti=1", "@Ti=0.3,0.01,2.0",
                              "@Kp=1,0,1", "@Td", "$page.txt"};
  EXPECT_EQ(ParameterNames(lines), (std::vector<std::string>{"Kp", "Ti"}));
  EXPECT_EQ(ParameterLineName("@Kp=2"), "Kp");
  // A "#" line of the same shape is not a parameter line.
  EXPECT_EQ(ParameterLineName("#Kp=2"), std::nullopt);
}

TEST(ProjectKeys, ParameterLinesOfParametersGoneAreDropped) {
  ProjectLines lines = {"#dtMsec=1", "@Kp=2.0,0.0,10.0", "@pvv=0.0,0.0,1.0", "&0=sp,pv,", "@Ti=0.3,0.01,2.0", "x"};
  // Any "@" line whose name is outside the set ("@pvv") is removed, and every other line keeps its
  // order. A kept name with no line ("Td") adds nothing.
  RemoveParameterLinesExcept(lines, {"Kp", "Ti", "Td"});
  EXPECT_EQ(lines, (ProjectLines{"#dtMsec=1", "@Kp=2.0,0.0,10.0", "&0=sp,pv,", "@Ti=0.3,0.01,2.0", "x"}));
}

TEST(ProjectKeys, GraphLines) {
  EXPECT_EQ(GraphKey(3), "&3=");
  EXPECT_EQ(GraphLineValue("&0=sp,pv,"), "sp,pv,");
  EXPECT_EQ(GraphLineValue("&9="), "");
  // In these cases only a single digit between "&" and "=" is accepted: a letter, two digits, a
  // missing "=", another prefix and empty text all give nullopt.
  for (const char* other : {"&a=sp,", "&10=sp,", "&0", "#thin=1", ""}) {
    EXPECT_EQ(GraphLineValue(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace orvex::base
