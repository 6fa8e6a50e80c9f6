// Command frames for the unit, built as text. A frame is "#", the argument
// length as two decimal digits, one command character and the argument;
// 32-bit values travel as eight upper-case hex digits of their bit pattern.
// Everything here is pure: the same inputs always give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "device/device_info.h"

namespace orvex::device::frames {

inline constexpr std::string_view kDownloadStart = "#00i";
// Stops live records and the program, then ends the stop; one write.
inline constexpr std::string_view kStopSequence = "#02g00#01L0#01fC";
inline constexpr std::string_view kStartProgram = "#01L1";
inline constexpr std::string_view kStopProgram = "#01L0";
inline constexpr std::string_view kLiveRecordsOff = "#02g00";
// One live record every ten cycles, once a recording is complete.
inline constexpr std::string_view kLiveRecordsIdle = "#02g0A";
inline constexpr std::string_view kNoDeviceConfig = "#05d00000";
inline constexpr std::string_view kInfoOpen = "#07?c480020";
inline constexpr std::string_view kInfoAsk = "#04%info";
inline constexpr std::string_view kSaveCommands = "#07%saveCmd";
inline constexpr std::string_view kWriteCommands = "#08%writeCmd";
inline constexpr std::string_view kStandAloneOn = "#07%setSW 1";
inline constexpr std::string_view kStandAloneOff = "#07%setSW 0";
// The three flash erase steps, in the order sent.
inline constexpr std::string_view kEraseSteps[3] = {"#08E20131013", "#08E20131010", "#08E20131008"};
// Sent bare, outside any frame: the end of a stored command stream.
inline constexpr std::string_view kEndMark = "~~~~~~~~";

// The longest argument two decimal digits can announce.
inline constexpr std::size_t kMaxArgument = 99;
// Characters of execution code per "+" frame.
inline constexpr std::size_t kCodeChunk = 80;
inline constexpr std::size_t kMemoryWords = 4096;
inline constexpr std::size_t kAddressTableEntries = 32;

// "#" + NN + command + argument. An argument longer than 99 characters
// cannot be announced and is refused.
Result<std::string> frame(char command, std::string_view argument);

// Upper-case hex of fixed width, left zero-padded; wider values keep only
// their low digits.
std::string hexField(std::uint32_t value, int digits);
// The bit pattern of a single-precision value, as eight hex digits.
std::uint32_t floatBits(float value);

// The information request, in the order sent (after purging both queues).
std::vector<std::string> infoRequest();

// The execution code text with a backslash put in front, in "+" frames of
// 80 characters; the last frame takes the rest.
std::vector<std::string> codeTextFrames(std::string_view execCodeText);

// Block transfers of one data memory ('x', 'y' or 'z') in blocks of eight
// words from address 0, skipping blocks whose eight values are all 0.0
// (either sign). `words` holds bit patterns; a short table counts as
// zero-filled, and only the first 4096 words are sent.
std::vector<std::string> memoryFrames(char memory, std::span<const std::uint32_t> words);

// The 32-entry table of graph-variable addresses, as "*" block frames of
// eight three-digit entries, skipping all-zero blocks.
std::vector<std::string> addressTableFrames(std::span<const std::uint16_t> addresses);

// One parameter while the program runs: "#13y" + address + "01" + word.
std::string parameterFrame(std::uint16_t address, std::uint32_t word);

// The five coefficients of a second-order filter: load (run preparation,
// "03") or reload after a parameter change ("05").
enum class FilterLoad { Prepare, Reload };
std::string filterFrame(std::uint16_t address, FilterLoad kind, std::span<const std::uint32_t, 5> words);

// The analogue set-up digits adRange*101 + adOS*10: adRange counts as 5
// only when exactly 5, else 1; adOS is truncated when within 0..6, else 0.
int analogueSetupValue(double adRange, double adOS);
std::string analogueFrame(double adRange, double adOS);

// "#02g" + two hex digits; values outside 0..255 are clamped.
std::string rateFrame(int recordsEvery);
// One live record about every 0.2 s: 0.2 s over the period in seconds,
// both single precision, truncated and clamped to 1..255.
int monitorRate(double periodMs);

// "#04p" + the period in 2.5 us units (period in ms times 400, truncated).
// A period that gives no count within 1..FFFF cannot be sent.
Result<std::string> periodFrame(double periodMs);

// "#14%testErase" + five hex address digits.
std::string testEraseFrame(std::uint32_t address);
// The same from the digits a user typed: exactly five hex digits, else the
// frame would announce the wrong length and is refused.
Result<std::string> testEraseFrame(std::string_view addressDigits);

// The rate frame that opens a device run: the thinning ratio while a
// recording is armed, "#02g00" when the thinning edit reads "0", else the
// monitor rate for the period.
std::string runRateFrame(bool recordingArmed, int thinning, bool thinningEditZero, double periodMs);

// What a device run downloads, as the run preparation leaves it.
// The texts are owned; the tables are viewed and must outlive the call.
struct DownloadImage {
  std::string execCodeText;
  std::span<const std::uint32_t> x, y, z;  // the three data memories, bit patterns
  std::span<const std::uint16_t> addressTable;
  double adRange = 1, adOS = 0;
  std::string deviceConfigFrame = std::string(kNoDeviceConfig);  // the whole "d" frame
  std::string rateFrame;                                         // from runRateFrame
  double periodMs = 1;
};

// The frames of a device run between the stop sequence and the start frame,
// in the order sent: "#00i", the code text, X, Y, Z, the address table, the
// analogue set-up, the configuration, the rate and the period. A period the
// unit cannot take, or a configuration that reports an error, refuses the
// whole download.
Result<std::vector<std::string>> downloadFrames(const DownloadImage& image);

}  // namespace orvex::device::frames
