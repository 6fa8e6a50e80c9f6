#include "device/device_info.h"

#include <gtest/gtest.h>

namespace orvex::device {
namespace {

TEST(DeviceInfo, FlagsFromTheRevision) {
  struct Row {
    int revision;
    bool branchPad, userLimitAbs, oldFlashMap, lacksFeatures;
  };
  const Row rows[] = {
      {1, false, true, true, true},    {2, true, false, false, false}, {5, true, false, false, false},
      {11, true, false, false, false}, {17, false, true, true, true},   {18, false, true, true, false},
      {21, false, true, true, false},  {22, true, false, true, false},  {33, true, false, false, false},
      {34, false, false, false, false}, {40, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.revision);
    const DeviceInfo info = deviceInfoForRevision(row.revision);
    EXPECT_TRUE(info.unitPresent);
    EXPECT_EQ(info.deviceRevision, row.revision);
    EXPECT_EQ(info.branchPad, row.branchPad);
    EXPECT_EQ(info.userLimitAbs, row.userLimitAbs);
    EXPECT_EQ(info.oldFlashMap, row.oldFlashMap);
    EXPECT_EQ(lacksExtendedFeatures(info), row.lacksFeatures);
  }
  EXPECT_FALSE(lacksExtendedFeatures(DeviceInfo{}));  // no unit: nothing to refuse
}

}  // namespace
}  // namespace orvex::device
