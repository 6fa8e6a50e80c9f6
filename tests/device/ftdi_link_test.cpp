#include "device/ftdi_link.h"

#include <gtest/gtest.h>

namespace orvex::device {
namespace {

// No bridge is attached where the tests run: the link must say so as data
// and refuse everything else without touching a device.
TEST(FtdiLink, WithoutABridgeOpenFailsCleanlyAndNothingElseGoesOut) {
  FtdiLink link;
  const Status opened = link.open(kUnitDescription);
  EXPECT_FALSE(opened.isOk());
  EXPECT_FALSE(opened.message().empty());
  EXPECT_FALSE(link.isOpen());

  const Result<std::vector<DeviceNode>> listing = link.listDevices();
  if (listing.isOk()) {
    EXPECT_TRUE(listing->empty());
  } else {
    EXPECT_FALSE(listing.status().message().empty());
  }
  EXPECT_TRUE(deviceListingLines(listing).empty());

  EXPECT_FALSE(link.write("#01L0").isOk());
  EXPECT_FALSE(link.read(4).isOk());
  EXPECT_FALSE(link.queueStatus().isOk());
  EXPECT_FALSE(link.purge(kPurgeBoth).isOk());
  link.close();
  link.close();
  EXPECT_FALSE(link.isOpen());
}

TEST(FtdiLink, BridgeTypeFromTheChipRelease) {
  const struct {
    std::uint16_t bcd;
    std::uint32_t type;
  } rows[] = {{0x0400, 0}, {0x0200, 1}, {0x0500, 4}, {0x0600, 5}, {0x0700, 6},
              {0x0800, 7}, {0x0900, 8}, {0x1000, 9}, {0x0123, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bcd);
    EXPECT_EQ(bridgeTypeForRelease(row.bcd), row.type);
  }
}

}  // namespace
}  // namespace orvex::device
