// Live records streamed by a running unit: "$", an 8-hex cycle stamp, a
// 4-hex duty, then per graph variable one separator and an 8-hex float bit
// pattern. Decoding is pure; nextLiveRecord is the one piece that reads the
// link, and does so only when a whole record is waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "device/usb_link.h"

namespace orvex::device {

// A record never carries more values than this.
inline constexpr int kMaxLiveValues = 128;

struct LiveRecord {
  std::uint32_t stamp = 0;  // calculation cycles since the start
  std::uint16_t duty = 0;   // calculation time of one cycle, 2.5 us units
  std::vector<std::uint32_t> values;
};

// 13 + 9n bytes, "$" included.
std::size_t liveRecordLength(int variables);

// Decodes one record starting at its "$". Each field ends at its width or
// at the first character that is not a hex digit; a record shorter than its
// length reads its missing characters as such an end.
LiveRecord decodeLiveRecord(std::string_view record, int variables);

// The record as the record buffer keeps it: the n values, then the duty in
// the high half and the stamp's low half in the low half of one word.
std::vector<std::uint32_t> storedRecord(const LiveRecord& record);

// Reads the next record while more than one record's length is waiting
// (`waiting` is the queue count and is kept up to date). Bytes before a "$"
// are skipped one at a time. Nothing when no whole record is waiting.
Result<std::optional<LiveRecord>> nextLiveRecord(UsbLink& link, std::size_t& waiting, int variables);

// A value word as the simulator's monitor list shows it: fixed notation
// with seven decimals, padded on the left to 14 characters, trailing zeros
// removed ("     1.5", "     2.").
std::string monitorValueText(std::uint32_t word);
// "演算時間=" + the cycle time in ms with three decimals + " ms".
std::string dutyText(std::uint16_t duty);
// Elapsed run time "hh:mm:ss", with "<days>day  " in front after a day.
std::string elapsedText(std::uint32_t stamp, double periodMs);

}  // namespace orvex::device
