/*
 * Checks the text block logged for a device listing: a count line, then for each device a Dev
 * line, six indented fields and a blank line. Flags, Type and ID print in uppercase hex with no
 * padding. LocId is zero-padded to four digits and widens past them. An empty or failed listing
 * prints nothing.
 */
#include "device/usb_link.h"

#include <gtest/gtest.h>

namespace orvex::device {
namespace {

TEST(DeviceListing, OneBlockPerDeviceWithFixedWidths) {
  std::vector<DeviceNode> nodes = {
      {0x2, 0x8, 0x04036014, 0x214, "FT1A2B3C", "Vevodo Dededuruv"},
      {0x0, 0x5, 0x04036001, 0x5, "", "Other bridge"},
  };
  const std::vector<std::string> expected = {
      "2 devices are found.",
      "Dev 0:",
      "  Flags=2",
      "  Type =8",
      "  ID   =4036014",
      "  LocId=0214",
      "  SerialNumber=FT1A2B3C",
      "  Description =Vevodo Dededuruv",
      "",
      "Dev 1:",
      "  Flags=0",
      "  Type =5",
      "  ID   =4036001",
      "  LocId=0005",
      "  SerialNumber=",
      "  Description =Other bridge",
      "",
  };
  EXPECT_EQ(deviceListingLines(nodes), expected);
}

TEST(DeviceListing, HexIsUpperCaseAndWidensPastTheMinimum) {
  std::vector<DeviceNode> nodes = {{0xAB, 0x1F, 0xABCDEF01, 0x12345, "s", "d"}};
  const std::vector<std::string> lines = deviceListingLines(nodes);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "1 devices are found.");
  EXPECT_EQ(lines[2], "  Flags=AB");
  EXPECT_EQ(lines[3], "  Type =1F");
  EXPECT_EQ(lines[4], "  ID   =ABCDEF01");
  // 0x12345 needs five digits, so LocId grows beyond its four-digit minimum.
  EXPECT_EQ(lines[5], "  LocId=12345");
}

TEST(DeviceListing, NothingForAFailedOrEmptyListing) {
  EXPECT_TRUE(deviceListingLines(std::vector<DeviceNode>{}).empty());
  // A Status error in place of nodes also gives no lines.
  EXPECT_TRUE(deviceListingLines(Status::error(StatusKind::IoError, "no bus")).empty());
}

}  // namespace
}  // namespace orvex::device
