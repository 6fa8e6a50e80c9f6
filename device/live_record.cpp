/*
 * Decodes the fixed-width hex records a running unit streams, takes them off the link, and formats
 * their fields for display. nextLiveRecord reads one byte at a time until it finds a "$", then
 * reads the rest of the record in one call and passes the text to decodeLiveRecord, whose offsets
 * follow the 13 + 9n layout. storedRecord and the text helpers work only on values that have
 * already been decoded.
 */
#include "device/live_record.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "base/i18n.h"

namespace orvex::device {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// For example, "1Fz" read with width 8 gives 0x1F, and an offset past the end gives 0.
std::uint32_t hexAt(std::string_view text, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + width && i < text.size(); ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return value;
}

int clampVariables(int variables) { return variables < 0 ? 0 : (variables > kMaxLiveValues ? kMaxLiveValues : variables); }

}  // namespace

// For example, 4 variables give 13 + 36 = 49 bytes; counts above 128 are capped, giving at most
// 1165.
std::size_t liveRecordLength(int variables) { return 13 + 9 * static_cast<std::size_t>(clampVariables(variables)); }

LiveRecord decodeLiveRecord(std::string_view record, int variables) {
  LiveRecord out;
  out.stamp = hexAt(record, 1, 8);
  out.duty = static_cast<std::uint16_t>(hexAt(record, 9, 4));
  const int n = clampVariables(variables);
  out.values.reserve(static_cast<std::size_t>(n));
  // Each value starts one byte after its separator, so value 0 is at 14 and value 1 at 23.
  for (int i = 0; i < n; ++i) out.values.push_back(hexAt(record, 14 + 9 * static_cast<std::size_t>(i), 8));
  return out;
}

std::vector<std::uint32_t> storedRecord(const LiveRecord& record) {
  std::vector<std::uint32_t> words = record.values;
  // For example, duty 0x0190 and stamp 0x00012345 pack into 0x01902345.
  words.push_back((static_cast<std::uint32_t>(record.duty) << 16) | (record.stamp & 0xFFFFu));
  return words;
}

Result<std::optional<LiveRecord>> nextLiveRecord(UsbLink& link, std::size_t& waiting, int variables) {
  const std::size_t length = liveRecordLength(variables);
  // Strictly more than one record must be waiting, so exactly one record's length is left for a
  // later call.
  while (waiting > length) {
    Result<std::string> byte = link.read(1);
    if (!byte.isOk()) return byte.status();
    --waiting;
    if (byte->empty() || (*byte)[0] != '$') continue;
    Result<std::string> rest = link.read(length - 1);
    if (!rest.isOk()) return rest.status();
    // waiting drops by the number of bytes asked for, whatever the read actually returned.
    waiting -= length - 1;
    return std::optional<LiveRecord>(decodeLiveRecord("$" + *rest, variables));
  }
  return std::optional<LiveRecord>();
}

std::string monitorValueText(std::uint32_t word) {
  const float value = std::bit_cast<float>(word);
  char text[64];
  std::snprintf(text, sizeof text, "%14.7f", static_cast<double>(value));
  std::string out = text;
  // Only digits after a decimal point are trimmed; inf and nan have none.
  if (out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
  }
  return out;
}

std::string dutyText(std::uint16_t duty) {
  char text[32];
  // For example, a duty of 400 gives "1.000".
  std::snprintf(text, sizeof text, "%.3f", duty * 0.0025);
  return base::TrF("演算時間={0} ms", std::string_view(text));
}

std::string elapsedText(std::uint32_t stamp, double periodMs) {
  const double seconds = static_cast<double>(stamp) * periodMs * 0.001;
  // Zero, negative, NaN and infinite times show as 00:00:00. For example, 100000 cycles of 1 ms
  // give "00:01:40", and 90000 s gives "1day  01:00:00".
  const std::uint64_t whole = (seconds > 0 && std::isfinite(seconds)) ? static_cast<std::uint64_t>(seconds) : 0;
  const std::uint64_t days = whole / 86400;
  char text[64];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(whole / 3600 % 24),
                static_cast<unsigned>(whole / 60 % 60), static_cast<unsigned>(whole % 60));
  return days > 0 ? std::to_string(days) + "day  " + text : std::string(text);
}

}  // namespace orvex::device
