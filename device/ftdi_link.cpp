/*
 * Implements the USB link over libftdi. One context is created on first need and then reused, open
 * tries each known bridge product for the given description, and listing turns each bridge's
 * descriptor and strings into DeviceNode entries. Reads are served from received_, a local buffer
 * that fillReceived tops up with bounded bulk reads, so queueStatus and read count the same bytes.
 * Purging the receive side and closing both empty that buffer, so bytes from before either step
 * never reach a later read.
 */
#include "device/ftdi_link.h"

#include <libusb.h>
#include <ftdi.h>

#include <algorithm>
#include <array>

namespace orvex::device {

namespace {

constexpr int kFtdiVendor = 0x0403;
// Single, dual, single high-speed and X-series bridges, in the order tried.
constexpr std::array<int, 4> kFtdiProducts = {0x6001, 0x6010, 0x6014, 0x6015};
// One bulk read of the bridge; a read with nothing waiting returns after the
// chip's latency timer, so fetching never blocks for long.
constexpr int kChunk = 4096;
// Bound the eager fetch so a chattering unit cannot keep a caller inside it.
constexpr int kMaxChunksPerFill = 16;

// Builds "<what> (<code>)", followed by libftdi's last error text when there is a context and it
// holds any.
Status ftdiError(ftdi_context* ctx, const std::string& what, int code) {
  std::string message = what + " (" + std::to_string(code) + ")";
  if (ctx != nullptr) {
    const char* detail = ftdi_get_error_string(ctx);
    if (detail != nullptr && *detail != '\0') message += ": " + std::string(detail);
  }
  return Status::error(StatusKind::IoError, message);
}

}  // namespace

// Any release not listed, such as 0x0601, falls through to 3.
std::uint32_t bridgeTypeForRelease(std::uint16_t bcdDevice) {
  switch (bcdDevice) {
    case 0x0400: return 0;  // BM
    case 0x0200: return 1;  // AM
    case 0x0500: return 4;  // 2232C
    case 0x0600: return 5;  // 232R
    case 0x0700: return 6;  // 2232H
    case 0x0800: return 7;  // 4232H
    case 0x0900: return 8;  // 232H
    case 0x1000: return 9;  // X series
    default: return 3;      // unknown
  }
}

FtdiLink::FtdiLink() = default;

FtdiLink::~FtdiLink() {
  // The device is closed before ftdi_free releases the context that ftdi_usb_close needs.
  close();
  if (ctx_ != nullptr) ftdi_free(ctx_);
}

// Creates the context at most once; a failed creation leaves ctx_ null, so the next call tries
// again.
Status FtdiLink::ensureContext() {
  if (ctx_ != nullptr) return Status::ok();
  ctx_ = ftdi_new();
  if (ctx_ == nullptr) return Status::error(StatusKind::IoError, "USB access could not be started (libftdi/libusb)");
  return Status::ok();
}

Status FtdiLink::notOpen() const {
  return Status::error(StatusKind::IoError, "USB device is not open");
}

Status FtdiLink::open(std::string_view description) {
  // Whatever was open is closed first, so a failed open leaves the link closed.
  close();
  if (Status s = ensureContext(); !s) return s;
  const std::string desc(description);
  int lastCode = 0;
  // Products are tried in the table's order and the first match wins; if all of them fail, only
  // the last attempt's code is reported.
  for (int product : kFtdiProducts) {
    lastCode = ftdi_usb_open_desc(ctx_, kFtdiVendor, product, desc.c_str(), nullptr);
    if (lastCode == 0) {
      open_ = true;
      // Bytes buffered from an earlier device must not be read as this one's.
      received_.clear();
      return Status::ok();
    }
  }
  return ftdiError(ctx_, "USB device \"" + desc + "\" could not be opened", lastCode);
}

Result<std::vector<DeviceNode>> FtdiLink::listDevices() {
  if (Status s = ensureContext(); !s) return s;
  ftdi_device_list* list = nullptr;
  // Vendor and product 0 make libftdi look for all of its known FTDI bridges.
  const int found = ftdi_usb_find_all(ctx_, &list, 0, 0);
  if (found < 0) return ftdiError(ctx_, "USB devices could not be listed", found);

  std::vector<DeviceNode> nodes;
  for (ftdi_device_list* it = list; it != nullptr; it = it->next) {
    DeviceNode node;
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(it->dev, &desc) == 0) {
      // Vendor goes in the high 16 bits and product in the low ones: 0x0403 and 0x6001 give
      // 0x04036001.
      node.id = (static_cast<std::uint32_t>(desc.idVendor) << 16) | desc.idProduct;
      node.type = bridgeTypeForRelease(desc.bcdDevice);
      // Only the types 6 to 8 get bit 0x2.
      if (node.type >= 6 && node.type <= 8) node.flags |= 0x2;
    }
    // For example, bus 1 and address 5 give 0x0105.
    node.locId = (static_cast<std::uint32_t>(libusb_get_bus_number(it->dev)) << 8) |
                 libusb_get_device_address(it->dev);
    std::array<char, 128> manufacturer{}, description{}, serial{};
    // A bridge held by another program cannot be asked for its strings.
    if (ftdi_usb_get_strings(ctx_, it->dev, manufacturer.data(), manufacturer.size(), description.data(),
                             description.size(), serial.data(), serial.size()) == 0) {
      node.description = description.data();
      node.serialNumber = serial.data();
    } else {
      // Such a node keeps empty description and serial texts.
      node.flags |= 0x1;
    }
    nodes.push_back(std::move(node));
  }
  ftdi_list_free(&list);
  return nodes;
}

// Returns the count libftdi reports; an empty write returns 0 without touching the bridge.
Result<std::size_t> FtdiLink::write(std::string_view bytes) {
  if (!open_) return notOpen();
  if (bytes.empty()) return std::size_t{0};
  const int written = ftdi_write_data(ctx_, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  if (written < 0) return ftdiError(ctx_, "USB write failed", written);
  return static_cast<std::size_t>(written);
}

Status FtdiLink::fillReceived() {
  std::array<unsigned char, kChunk> chunk{};
  // At most 16 reads of 4096 bytes are made per call. A zero or short read is taken as the bridge
  // being drained, and on an error the bytes already appended stay buffered.
  for (int i = 0; i < kMaxChunksPerFill; ++i) {
    const int got = ftdi_read_data(ctx_, chunk.data(), static_cast<int>(chunk.size()));
    if (got < 0) return ftdiError(ctx_, "USB read failed", got);
    if (got == 0) break;
    received_.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(got));
    if (got < kChunk) break;
  }
  return Status::ok();
}

Result<std::size_t> FtdiLink::queueStatus() {
  if (!open_) return notOpen();
  // The count includes bytes fetched by this call as well as bytes left over from earlier fetches.
  if (Status s = fillReceived(); !s) return s;
  return received_.size();
}

Result<std::string> FtdiLink::read(std::size_t count) {
  if (!open_) return notOpen();
  // The bridge is fetched from only when the buffer holds fewer than count bytes; the result can
  // still be shorter, or empty, if nothing more arrived.
  if (received_.size() < count) {
    if (Status s = fillReceived(); !s) return s;
  }
  const std::size_t n = std::min(count, received_.size());
  std::string out = received_.substr(0, n);
  received_.erase(0, n);
  return out;
}

Status FtdiLink::purge(unsigned mask) {
  if (!open_) return notOpen();
  int code = 0;
  // Both bits together use one combined flush, and when only one bit is set, receive is checked
  // first.
  if ((mask & kPurgeBoth) == kPurgeBoth) {
    code = ftdi_tcioflush(ctx_);
  } else if (mask & kPurgeReceive) {
    code = ftdi_tciflush(ctx_);
  } else if (mask & kPurgeTransmit) {
    code = ftdi_tcoflush(ctx_);
  }
  // The local buffer is emptied whenever the receive bit is set, even if the flush failed.
  if (mask & kPurgeReceive) received_.clear();
  if (code < 0) return ftdiError(ctx_, "USB purge failed", code);
  return Status::ok();
}

// With nothing open, this only clears the flag and the buffer.
void FtdiLink::close() {
  if (open_ && ctx_ != nullptr) ftdi_usb_close(ctx_);
  open_ = false;
  received_.clear();
}

}  // namespace orvex::device
