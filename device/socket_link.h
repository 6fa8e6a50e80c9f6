// UsbLink over the Unix-domain socket of the virtual unit (orvexs-unit). The
// socket carries exactly the bytes the bridge would, so everything above
// this layer works with it as with the real unit.
#pragma once

#include <string>

#include "device/usb_link.h"

namespace orvex::device {

class SocketLink final : public UsbLink {
 public:
  explicit SocketLink(std::string path);
  ~SocketLink() override;
  SocketLink(const SocketLink&) = delete;
  SocketLink& operator=(const SocketLink&) = delete;

  // Connects to the virtual unit, which announces the same description as
  // the unit's bridge.
  Status open(std::string_view description) override;
  // The virtual unit, when its socket is there.
  Result<std::vector<DeviceNode>> listDevices() override;
  // Waits at most a few seconds for a unit that does not read.
  Result<std::size_t> write(std::string_view bytes) override;
  Result<std::string> read(std::size_t count) override;
  Result<std::size_t> queueStatus() override;
  Status purge(unsigned mask) override;
  void close() override;
  bool isOpen() const override { return fd >= 0; }

  const std::string& path() const { return socketPath; }

 private:
  Status notOpen() const;
  // Moves what the socket holds into received; a unit that went away closes
  // the link and is reported.
  Status fillReceived();

  std::string socketPath;
  int fd = -1;
  std::string received;  // bytes taken from the socket, not yet read
};

}  // namespace orvex::device
