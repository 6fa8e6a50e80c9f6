/*
 * Turns the inputs of a device run into the text frames the unit takes, each built by one local
 * helper that writes "#", a two-digit decimal length, the command character and the argument.
 * Numeric fields all pass through hexField, so every field has a fixed width and each frame's
 * length follows from its argument layout. The block senders walk their tables eight entries at a
 * time and drop blocks with nothing to send. downloadFrames strings the pieces together in the
 * order a run needs, and refuses the whole set when the period or the configuration cannot go.
 */
#include "device/frames.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace orvex::device::frames {

namespace {

// Builds a frame whose argument length is known to fit.
std::string fixedFrame(char command, std::string_view argument) {
  // The buffer has room for three digits and the terminator, but only sizes up to 99 give the
  // two-digit head the format needs; the callers here build shorter arguments, and frame() checks
  // outside input.
  char head[4];
  std::snprintf(head, sizeof head, "%02u", static_cast<unsigned>(argument.size()));
  std::string out = "#";
  out += head;
  out += command;
  out += argument;
  return out;
}

}  // namespace

// A 99-character argument goes out as "#99" plus the command and the argument, while a
// 100-character one is refused before any text is built.
Result<std::string> frame(char command, std::string_view argument) {
  if (argument.size() > kMaxArgument) {
    return Status::error(StatusKind::BadData,
                         "frame argument of " + std::to_string(argument.size()) + " characters is too long");
  }
  return fixedFrame(command, argument);
}

// Fills the digits from the right, four bits at a time, and stops once the value runs out so the
// left stays '0'. For example, 0x1A with 3 digits gives "01A", and 0x1234 with 3 digits gives
// "234".
std::string hexField(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0 && value != 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

// Reinterprets the float's bytes without numeric conversion, so 1.0f gives 0x3F800000.
std::uint32_t floatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::vector<std::string> infoRequest() {
  return {std::string(kInfoOpen), std::string(kNoDeviceConfig), std::string(kInfoAsk)};
}

// The backslash is added before chunking, so it uses one of the first frame's 80 characters. For
// example, 159 characters of code become two full frames, and empty code still yields one frame
// holding only the backslash.
std::vector<std::string> codeTextFrames(std::string_view execCodeText) {
  const std::string text = "\\" + std::string(execCodeText);
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size(); at += kCodeChunk) {
    out.push_back(fixedFrame('+', std::string_view(text).substr(at, kCodeChunk)));
  }
  return out;
}

std::vector<std::string> memoryFrames(char memory, std::span<const std::uint32_t> words) {
  std::vector<std::string> out;
  // A block is visited while its first index is below count, and the last partial block is padded
  // with zero words.
  const std::size_t count = std::min(words.size(), kMemoryWords);
  for (std::size_t block = 0; block * 8 < count; ++block) {
    std::uint32_t entries[8] = {};
    bool allZero = true;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t at = block * 8 + i;
      entries[i] = at < count ? words[at] : 0;
      // 0.0 and -0.0 compare equal as floats: both count as empty.
      if ((entries[i] & 0x7FFFFFFFu) != 0) allZero = false;
    }
    if (allZero) continue;
    // The argument is a three-digit start address, the count "08" and eight words of eight digits,
    // 69 characters in all; block 2, for example, starts at "010".
    std::string argument = hexField(static_cast<std::uint32_t>(block * 8), 3) + "08";
    for (std::uint32_t word : entries) argument += hexField(word, 8);
    out.push_back(fixedFrame(memory, argument));
  }
  return out;
}

std::vector<std::string> addressTableFrames(std::span<const std::uint16_t> addresses) {
  std::vector<std::string> out;
  const std::size_t count = std::min(addresses.size(), kAddressTableEntries);
  for (std::size_t block = 0; block * 8 < count; ++block) {
    std::uint16_t entries[8] = {};
    bool allZero = true;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t at = block * 8 + i;
      entries[i] = at < count ? addresses[at] : 0;
      // Unlike memory words, only an exact zero counts as empty, and each entry keeps only its low
      // three hex digits.
      if (entries[i] != 0) allZero = false;
    }
    if (allZero) continue;
    std::string argument = hexField(static_cast<std::uint32_t>(block * 8), 3) + "08";
    for (std::uint16_t entry : entries) argument += hexField(entry, 3);
    out.push_back(fixedFrame('*', argument));
  }
  return out;
}

std::string parameterFrame(std::uint16_t address, std::uint32_t word) {
  // Address, count "01" and one word make a 13-character argument.
  return fixedFrame('y', hexField(address, 3) + "01" + hexField(word, 8));
}

std::string filterFrame(std::uint16_t address, FilterLoad kind, std::span<const std::uint32_t, 5> words) {
  // The address, the count and five eight-digit words make 45 characters.
  std::string argument = hexField(address, 3) + (kind == FilterLoad::Prepare ? "03" : "05");
  for (std::uint32_t word : words) argument += hexField(word, 8);
  return fixedFrame('z', argument);
}

int analogueSetupValue(double adRange, double adOS) {
  // For example, adRange 5 and adOS 2.7 give 5*101 + 2*10 = 525, while adRange 10 counts as 1 and
  // gives 101 + 20 = 121.
  const int range = adRange == 5.0 ? 5 : 1;
  // NaN fails both comparisons and lands on 0 like any other stray value.
  const int offset = (adOS >= 0.0 && adOS <= 6.0) ? static_cast<int>(adOS) : 0;
  return range * 101 + offset * 10;
}

std::string analogueFrame(double adRange, double adOS) {
  char digits[8];
  // Every value above lies between 101 and 565, so the argument always has three characters.
  std::snprintf(digits, sizeof digits, "%03d", analogueSetupValue(adRange, adOS));
  return fixedFrame('a', digits);
}

std::string rateFrame(int recordsEvery) {
  // For example, 300 is sent as "FF" and -3 as "00".
  const int clamped = recordsEvery < 0 ? 0 : (recordsEvery > 255 ? 255 : recordsEvery);
  return fixedFrame('g', hexField(static_cast<std::uint32_t>(clamped), 2));
}

int monitorRate(double periodMs) {
  // A 500 ms period gives 0.2 / 0.5 = 0.4, which is below 1, so the rate is 1.
  const float periodS = static_cast<float>(periodMs * 0.001);
  const float interval = 0.2f;
  // The quotient of the two single-precision values is taken exactly enough
  // to see that 0.2f / 0.001f lies just under 200.
  const double quotient = static_cast<double>(interval) / static_cast<double>(periodS);
  if (!(quotient >= 1.0)) return 1;  // also a NaN period
  if (quotient >= 255.0) return 255;  // also a zero period
  return static_cast<int>(quotient);
}

Result<std::string> periodFrame(double periodMs) {
  // For example, 2.5 ms gives 1000, sent as "03E8"; 0.001 ms truncates to 0 and 200 ms gives
  // 80000, and both are refused, as are NaN and negative periods.
  const double count = std::trunc(periodMs * 400.0);
  if (!(count >= 1.0 && count <= 65535.0)) {
    return Status::error(StatusKind::BadData, "calculation period out of range for the unit");
  }
  return fixedFrame('p', hexField(static_cast<std::uint32_t>(count), 4));
}

std::string testEraseFrame(std::uint32_t address) {
  return fixedFrame('%', "testErase" + hexField(address, 5));
}

Result<std::string> testEraseFrame(std::string_view addressDigits) {
  // Upper-case and lower-case digits are both accepted and sent exactly as typed.
  const bool fiveHex = addressDigits.size() == 5 && std::all_of(addressDigits.begin(), addressDigits.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
                       });
  if (!fiveHex) {
    return Status::error(StatusKind::BadData,
                         "test erase address \"" + std::string(addressDigits) + "\" is not five hex digits");
  }
  return fixedFrame('%', "testErase" + std::string(addressDigits));
}

std::string runRateFrame(bool recordingArmed, int thinning, bool thinningEditZero, double periodMs) {
  // An armed recording takes precedence over the "0" edit, and that edit takes precedence over the
  // period-based rate.
  if (recordingArmed) return rateFrame(thinning);
  if (thinningEditZero) return std::string(kLiveRecordsOff);
  return rateFrame(monitorRate(periodMs));
}

Result<std::vector<std::string>> downloadFrames(const DownloadImage& image) {
  // A configuration that failed its board check carries the message, not
  // a set-up the unit could take.
  if (image.deviceConfigFrame.find("error") != std::string::npos) {
    return Status::error(StatusKind::BadData, image.deviceConfigFrame);
  }
  // The period is checked before any frame is built, so a refused period returns no partial list.
  Result<std::string> period = periodFrame(image.periodMs);
  if (!period.isOk()) return period.status();
  std::vector<std::string> out;
  out.emplace_back(kDownloadStart);
  auto append = [&out](std::vector<std::string> more) {
    for (std::string& f : more) out.push_back(std::move(f));
  };
  append(codeTextFrames(image.execCodeText));
  append(memoryFrames('x', image.x));
  append(memoryFrames('y', image.y));
  append(memoryFrames('z', image.z));
  append(addressTableFrames(image.addressTable));
  out.push_back(analogueFrame(image.adRange, image.adOS));
  // The configuration and rate texts go out as given, with no check of their form here.
  out.emplace_back(image.deviceConfigFrame);
  out.emplace_back(image.rateFrame);
  out.push_back(std::move(*period));
  return out;
}

}  // namespace orvex::device::frames
