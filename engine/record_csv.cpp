/*
 * Turns a recording's rows into CSV text and writes that text to disk as CP932. Each row's time is
 * its index times timeStep. In a unit recording, the extra cell's bits are unpacked into a duty
 * and a stamp column. The three-argument form does the work, and the other two only choose its
 * range.
 */
#include "engine/record_csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "base/safe_write.h"
#include "base/text_file.h"
#include "engine/number_text.h"

namespace orvex::engine {

std::string recordCsvText(const RecordingDescription& recording, int first, int end) {
  const int signals = recording.columns - 1;
  std::string text = "time[s]";
  for (int i = 0; i < signals; ++i) {
    text += ',';
    if (recording.simulation) text += "(S)";
    // Names past the end of the list are left blank, so the header still has one column per
    // signal.
    if (static_cast<std::size_t>(i) < recording.names.size()) text += recording.names[static_cast<std::size_t>(i)];
  }
  if (!recording.simulation) text += ",duty[ms],timeStamp";

  end = std::min(end, recording.available);
  // A missing buffer or zero columns yields the header line alone.
  if (recording.buffer == nullptr || recording.columns < 1) end = first;
  const auto columns = static_cast<std::size_t>(recording.columns);
  // A negative first is treated as 0.
  for (int r = std::max(first, 0); r < end; ++r) {
    const float* row = recording.buffer + static_cast<std::size_t>(r) * columns;
    text += "\r\n";
    text += generalNumber(r * static_cast<double>(recording.timeStep));
    for (int i = 0; i < signals; ++i) {
      text += ',';
      text += generalNumber(row[i]);
    }
    if (!recording.simulation) {
      // duty in the high half, the cycle stamp's low 16 bits in the low half
      const auto packed = std::bit_cast<uint32_t>(row[signals]);
      text += ',';
      // The high half counts steps of 0.0025 ms, so a high half of 400 gives 1.0 ms.
      text += fixedNumber((packed >> 16) * 0.0025, 6);
      text += ',';
      text += std::to_string(packed & 0xFFFFu);
    }
  }
  return text;
}

std::string recordCsvText(const RecordingDescription& recording, int first, int end, double startTime) {
  (void)startTime;
  return recordCsvText(recording, first, end);
}

std::string recordCsvText(const RecordingDescription& recording) {
  return recordCsvText(recording, 0, recording.available);
}

Status writeRecordCsv(const std::string& path, const std::string& text) {
  Result<std::string> bytes = base::utf8ToCp932(text);
  // If the conversion fails, its status is returned and the file is not touched.
  if (!bytes) return bytes.status();
  return base::writeFileReplacing(path, *bytes);
}

}  // namespace orvex::engine
