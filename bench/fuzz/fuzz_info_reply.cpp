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
  if (reply->info.deviceRevision <= 0 && override == 0) __builtin_trap();  // accepted without a revision
  (void)connectionStatusText(*reply);
  (void)flashMonitorLines(reply->flash);
  (void)infoSummaryLines(*reply);
  return 0;
}
