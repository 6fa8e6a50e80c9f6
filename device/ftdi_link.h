// UsbLink over libftdi. The bridge keeps the library's defaults: no baud
// rate, data format, flow control or latency is set here.
#pragma once

#include <cstdint>
#include <string>

#include "device/usb_link.h"

struct ftdi_context;

namespace orvex::device {

class FtdiLink final : public UsbLink {
 public:
  FtdiLink();
  ~FtdiLink() override;
  FtdiLink(const FtdiLink&) = delete;
  FtdiLink& operator=(const FtdiLink&) = delete;

  Status open(std::string_view description) override;
  Result<std::vector<DeviceNode>> listDevices() override;
  Result<std::size_t> write(std::string_view bytes) override;
  Result<std::string> read(std::size_t count) override;
  Result<std::size_t> queueStatus() override;
  Status purge(unsigned mask) override;
  void close() override;
  bool isOpen() const override { return open_; }

 private:
  Status ensureContext();
  Status notOpen() const;
  Status fillReceived();  // moves whatever the bridge holds into received_

  ftdi_context* ctx_ = nullptr;
  bool open_ = false;
  // libftdi cannot say how much is waiting, so bytes are fetched eagerly and
  // kept here until asked for.
  std::string received_;
};

// The bridge family number for a chip's bcdDevice release, in the numbering
// the vendor's own listing uses; 3 (unknown) for releases we do not know.
std::uint32_t bridgeTypeForRelease(std::uint16_t bcdDevice);

}  // namespace orvex::device
