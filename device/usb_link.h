// The eight operations the program needs from the USB bridge to the unit.
// FtdiLink talks to real hardware through libftdi; FakeUnit stands in for a
// unit in tests. Everything above this layer sees only UsbLink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orvex::device {

// The unit's bridge announces itself with this product description.
inline constexpr std::string_view kUnitDescription = "Vevodo Dededuruv";

// Purge masks, as the bridge library numbers them.
inline constexpr unsigned kPurgeReceive = 1;
inline constexpr unsigned kPurgeTransmit = 2;
inline constexpr unsigned kPurgeBoth = kPurgeReceive | kPurgeTransmit;

// One attached bridge, as the device listing reports it.
struct DeviceNode {
  std::uint32_t flags = 0;   // bit 0: opened elsewhere, bit 1: high-speed bridge
  std::uint32_t type = 0;    // bridge chip family
  std::uint32_t id = 0;      // vendor id << 16 | product id
  std::uint32_t locId = 0;   // where it sits on the bus
  std::string serialNumber;
  std::string description;
};

class UsbLink {
 public:
  virtual ~UsbLink() = default;

  // Opens the first bridge whose product description matches exactly.
  virtual Status open(std::string_view description) = 0;
  // Every attached bridge; an empty list when none is attached.
  virtual Result<std::vector<DeviceNode>> listDevices() = 0;
  // Sends the bytes as they are (no terminator); returns how many left.
  virtual Result<std::size_t> write(std::string_view bytes) = 0;
  // Up to `count` received bytes; fewer when fewer arrived.
  virtual Result<std::string> read(std::size_t count) = 0;
  // Received bytes waiting to be read.
  virtual Result<std::size_t> queueStatus() = 0;
  // Drops waiting data: kPurgeReceive, kPurgeTransmit or both.
  virtual Status purge(unsigned mask) = 0;
  // Safe to call when nothing is open.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
};

// The monitor's account of the attached bridges: "<n> devices are found.",
// then a block per device. No lines when the listing failed or found none.
std::vector<std::string> deviceListingLines(const Result<std::vector<DeviceNode>>& listing);

}  // namespace orvex::device
