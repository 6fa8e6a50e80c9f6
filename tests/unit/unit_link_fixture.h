// The virtual unit behind a UsbLink in the same process, on a clock the test
// moves: what the PC writes reaches the unit at once, and the unit runs the
// cycles due whenever the PC looks at its queue.
#pragma once

#include <algorithm>
#include <string>

#include "device/usb_link.h"
#include "unit/virtual_unit.h"

namespace orvex::unit::testing {

class UnitLink final : public device::UsbLink {
 public:
  explicit UnitLink(VirtualUnit& unit) : unit(unit) {}

  double now = 100.0;  // seconds; the test moves it
  // In slices, as the server's loop comes round.
  void advanceBy(double seconds) {
    const double end = now + seconds;
    while (now < end) {
      now = std::min(end, now + 0.05);
      unit.advance(now);
    }
  }

  Status open(std::string_view description) override {
    if (description != device::kUnitDescription) return Status::error(StatusKind::NotFound, "no such bridge");
    isOpen_ = true;
    return Status::ok();
  }
  Result<std::vector<device::DeviceNode>> listDevices() override {
    return std::vector<device::DeviceNode>{{0, 8, 0x04036001, 0, "VIRTUAL", std::string(device::kUnitDescription)}};
  }
  Result<std::size_t> write(std::string_view bytes) override {
    if (!isOpen_) return Status::error(StatusKind::IoError, "not open");
    unit.receive(bytes, now);
    return bytes.size();
  }
  Result<std::string> read(std::size_t count) override {
    if (!isOpen_) return Status::error(StatusKind::IoError, "not open");
    collect();
    std::string out = received.substr(0, count);
    received.erase(0, out.size());
    return out;
  }
  Result<std::size_t> queueStatus() override {
    if (!isOpen_) return Status::error(StatusKind::IoError, "not open");
    collect();
    return received.size();
  }
  Status purge(unsigned mask) override {
    if (!isOpen_) return Status::error(StatusKind::IoError, "not open");
    collect();
    if (mask & device::kPurgeReceive) received.clear();
    return Status::ok();
  }
  void close() override { isOpen_ = false; }
  bool isOpen() const override { return isOpen_; }

  std::string received;

 private:
  void collect() {
    unit.advance(now);
    received += unit.takeOutput();
  }
  VirtualUnit& unit;
  bool isOpen_ = false;
};

}  // namespace orvex::unit::testing
