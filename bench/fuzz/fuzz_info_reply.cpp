// The unit's information reply, as it arrives from the device: the decoder
// and everything shown from it. Byte 0 picks the settings' revision override.
#include <cstdint>
#include <string_view>

#include "device/device_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using namespace orvex::device;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int override = (data[0] & 0x80) ? data[0] & 0x3F : 0;
  orvex::Result<InfoReply> reply = decodeInfoReply(raw, override);
  if (!reply) return 0;
  // Four digits at most, so "0000" is the lowest a unit can report.
  if (override == 0 && (reply->info.deviceRevision < 0 || reply->info.deviceRevision > 9999)) __builtin_trap();
  (void)connectionStatusText(*reply);
  (void)flashMonitorLines(reply->flash);
  (void)infoSummaryLines(*reply);
  return 0;
}
