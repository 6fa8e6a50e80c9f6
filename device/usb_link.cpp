/*
 * Turns the result of listing the attached USB devices into lines for the monitor: a count line,
 * then a block per device giving its flags, type, ID, location, serial number and description in
 * hex or text.
 */
#include "device/usb_link.h"

#include <cstdio>

namespace orvex::device {

namespace {
// Prints upper-case hex zero-padded to minDigits without cutting wider values, so hex(0x1A, 4)
// gives "001A" and hex(0x12345, 4) gives "12345".
std::string hex(std::uint32_t value, int minDigits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", minDigits, static_cast<unsigned>(value));
  return text;
}
}  // namespace

std::vector<std::string> deviceListingLines(const Result<std::vector<DeviceNode>>& listing) {
  std::vector<std::string> lines;
  // A failed or empty listing gives no lines, not even the count.
  if (!listing.isOk() || listing->empty()) return lines;
  lines.push_back(std::to_string(listing->size()) + " devices are found.");
  for (std::size_t i = 0; i < listing->size(); ++i) {
    const DeviceNode& node = (*listing)[i];
    lines.push_back("Dev " + std::to_string(i) + ":");
    lines.push_back("  Flags=" + hex(node.flags, 1));
    lines.push_back("  Type =" + hex(node.type, 1));
    lines.push_back("  ID   =" + hex(node.id, 4));
    lines.push_back("  LocId=" + hex(node.locId, 4));
    lines.push_back("  SerialNumber=" + node.serialNumber);
    lines.push_back("  Description =" + node.description);
    // The empty line separates one device's block from the next.
    lines.push_back("");
  }
  return lines;
}

}  // namespace orvex::device
