/*
 * Pins down the text frames sent to the unit: a '#', the argument length as two decimal digits, a
 * command character and the argument. The tests cover the header and fixed frames, hex fields,
 * code text chunks, memory and address-table blocks and single settings. They end with
 * downloadFrames, which joins these frames in a fixed order and refuses the whole download when
 * one part is refused.
 */
#include "device/frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace orvex::device::frames {
namespace {

// The length counts the argument only, not the command, so two digits allow at most 99 characters
// and 100 is refused.
TEST(Frames, HeaderCountsOnlyTheArgument) {
  struct Row {
    char command;
    std::string argument, expected;
  };
  const Row rows[] = {
      {'i', "", "#00i"},
      {'L', "1", "#01L1"},
      {'%', "info", "#04%info"},
      {'?', "c480020", "#07?c480020"},
      {'+', std::string(99, 'A'), "#99+" + std::string(99, 'A')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected.substr(0, 8));
    const Result<std::string> f = frame(row.command, row.argument);
    ASSERT_TRUE(f.isOk());
    EXPECT_EQ(*f, row.expected);
  }
  EXPECT_EQ(frame('+', std::string(100, 'A')).status().kind(), StatusKind::BadData);
}

TEST(Frames, FixedTextsOfTheProtocol) {
  EXPECT_EQ(kStopSequence, "#02g00#01L0#01fC");
  EXPECT_EQ(infoRequest(), (std::vector<std::string>{"#07?c480020", "#05d00000", "#04%info"}));
  EXPECT_EQ(kSaveCommands, "#07%saveCmd");
  EXPECT_EQ(kWriteCommands, "#08%writeCmd");
  EXPECT_EQ(kStandAloneOn, "#07%setSW 1");
  EXPECT_EQ(kStandAloneOff, "#07%setSW 0");
  EXPECT_EQ(testEraseFrame(0x1F000), "#14%testErase1F000");
  EXPECT_EQ(kEraseSteps[0], "#08E20131013");
  // Every fixed frame announces its own argument length correctly.
  for (std::string_view f : {kDownloadStart, kStartProgram, kStopProgram, kLiveRecordsOff, kLiveRecordsIdle,
                             kNoDeviceConfig, kInfoOpen, kInfoAsk, kSaveCommands, kWriteCommands, kStandAloneOn,
                             kStandAloneOff, kEraseSteps[0], kEraseSteps[1], kEraseSteps[2]}) {
    SCOPED_TRACE(std::string(f));
    // Digits 1 and 2 give the announced length. The frame is four characters longer, for the '#',
    // the two digits and the command.
    EXPECT_EQ(static_cast<std::size_t>((f[1] - '0') * 10 + (f[2] - '0')), f.size() - 4);
  }
}

// Fields are zero-padded upper-case hex of a set width. floatBits gives the IEEE bit pattern, so
// 1.5f is 3FC00000.
TEST(Frames, HexFieldsAreUpperCaseFixedWidth) {
  EXPECT_EQ(hexField(0x3E8, 4), "03E8");
  EXPECT_EQ(hexField(0xABCDEF12, 8), "ABCDEF12");
  EXPECT_EQ(hexField(0, 3), "000");
  EXPECT_EQ(hexField(0x1234, 3), "234");  // never widens a field
  EXPECT_EQ(hexField(floatBits(1.5f), 8), "3FC00000");
  EXPECT_EQ(hexField(floatBits(-2.0f), 8), "C0000000");
}

// The text goes out behind a leading backslash in chunks of 80 characters. 200 characters become
// 201, sent as 80, 80 and 41, and empty text still sends the backslash alone.
TEST(Frames, CodeTextGoesInChunksOfEighty) {
  struct Row {
    std::size_t textLength;  // without the leading backslash
    std::vector<std::size_t> chunks;
  };
  const Row rows[] = {{0, {1}}, {79, {80}}, {80, {80, 1}}, {159, {80, 80}}, {200, {80, 80, 41}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.textLength);
    std::string text;
    for (std::size_t i = 0; i < row.textLength; ++i) text += static_cast<char>('a' + i % 26);
    const std::vector<std::string> out = codeTextFrames(text);
    ASSERT_EQ(out.size(), row.chunks.size());
    std::string joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
      char head[8];
      std::snprintf(head, sizeof head, "#%02zu+", row.chunks[i]);
      EXPECT_EQ(out[i].substr(0, 4), head);
      EXPECT_EQ(out[i].size(), 4 + row.chunks[i]);
      joined += out[i].substr(4);
    }
    EXPECT_EQ(joined, "\\" + text);
  }
}

// Each frame holds three hex digits of the first word's index, "08", then eight 8-digit words, 69
// characters in all. Word 17 lies in the block at 0x010 and word 4095 in the one at 0xFF8. A block
// holding only -0.0 is skipped.
TEST(Frames, MemoryBlocksSkipAllZeroBlocks) {
  std::vector<std::uint32_t> memory(kMemoryWords, 0);
  EXPECT_TRUE(memoryFrames('x', memory).empty());

  memory[0] = floatBits(1.0f);
  memory[9] = floatBits(-0.0f);     // zero as a float: block 1 still empty
  memory[4095] = floatBits(-2.5f);  // last word of the last block
  memory[17] = 1;                   // a raw integer cell is not zero
  const std::vector<std::string> out = memoryFrames('y', memory);
  const std::vector<std::string> expected = {
      "#69y00008" "3F800000" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000",
      "#69y01008" "00000000" "00000001" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000",
      "#69yFF808" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "C0200000",
  };
  EXPECT_EQ(out, expected);

  // A short table counts as zero-filled; a longer one sends only 4096 words.
  const std::vector<std::uint32_t> shortTable = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40000000};
  ASSERT_EQ(memoryFrames('z', shortTable).size(), 1u);
  // Word 9 of the short table falls second in the block at 008, and the rest of that block is
  // zeros.
  EXPECT_EQ(memoryFrames('z', shortTable)[0], "#69z00808" "00000000" "40000000" + std::string(48, '0'));
  std::vector<std::uint32_t> longTable(kMemoryWords + 8, 0);
  longTable[kMemoryWords] = 1;
  EXPECT_TRUE(memoryFrames('x', longTable).empty());
}

// A table frame holds eight 3-digit entries after the start index and "08". Entry 26 lands third
// in the block at 0x018, and the zero blocks between are left out.
TEST(Frames, AddressTableUsesThreeDigitEntries) {
  std::array<std::uint16_t, kAddressTableEntries> table{};
  EXPECT_TRUE(addressTableFrames(table).empty());
  table[0] = 0x010;
  table[1] = 0xFFF;
  table[26] = 0x2;
  const std::vector<std::string> expected = {
      "#29*00008010FFF000000000000000000",
      "#29*01808000000002000000000000000",
  };
  EXPECT_EQ(addressTableFrames(table), expected);
}

TEST(Frames, ParameterAndFilterFrames) {
  // parameterFrame is a one-word memory frame at address 012. A filter frame holds five words, and
  // the two digits after its address are 03 for Prepare and 05 for Reload.
  EXPECT_EQ(parameterFrame(0x12, floatBits(1.5f)), "#13y012013FC00000");
  const std::array<std::uint32_t, 5> coefficients = {0x3F800000, 0, 0xBF000000, 0x00000001, 0xFFFFFFFF};
  EXPECT_EQ(filterFrame(0xA00, FilterLoad::Prepare, coefficients),
            "#45zA00033F80000000000000BF00000000000001FFFFFFFF");
  EXPECT_EQ(filterFrame(0x5, FilterLoad::Reload, coefficients).substr(0, 9), "#45z00505");
}

TEST(Frames, AnalogueSetUp) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double adRange, adOS;
    std::string expected;
  };
  // Only a range of exactly 5 gives digit 5; 10, 4.9999 and NaN give 1. The offset digit is adOS
  // cut to an integer when it lies from 0 to 6, so 3.9 gives 3, and otherwise 0. The range digit
  // repeats at the end.
  const Row rows[] = {
      {5, 0, "#03a505"}, {5, 6, "#03a565"},  {1, 0, "#03a101"},  {10, 3.9, "#03a131"},
      {5, 6.5, "#03a505"}, {5, -1, "#03a505"}, {4.9999, 2, "#03a121"}, {nan, nan, "#03a101"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(analogueFrame(row.adRange, row.adOS), row.expected);
  }
}

TEST(Frames, RateAndPeriod) {
  struct Row {
    double periodMs;
    std::string period;  // empty: refused
    int monitor;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The period counts 0.0025 ms steps in four hex digits: 2.5 ms is 1000 (0x3E8), 163.8375 ms is
  // 0xFFFF, and 250 ms no longer fits. Zero, negative and NaN periods are refused. The monitor
  // rate fits 200 over the period, kept between 1 and 255.
  const Row rows[] = {
      {2.5, "#04p03E8", 80},     {1.0, "#04p0190", 199},  // single precision: just under 200
      {0.1, "#04p0028", 255},    {0.0025, "#04p0001", 255}, {163.8375, "#04pFFFF", 1},
      {250.0, "", 1},            {0.0, "", 255},          {-1.0, "", 1}, {nan, "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.periodMs);
    const Result<std::string> period = periodFrame(row.periodMs);
    if (row.period.empty()) {
      EXPECT_EQ(period.status().kind(), StatusKind::BadData);
    } else {
      ASSERT_TRUE(period.isOk());
      EXPECT_EQ(*period, row.period);
    }
    EXPECT_EQ(monitorRate(row.periodMs), row.monitor);
  }
  EXPECT_EQ(rateFrame(monitorRate(2.5)), "#02g50");
  EXPECT_EQ(rateFrame(monitorRate(1.0)), "#02gC7");
  EXPECT_EQ(rateFrame(0), "#02g00");
  EXPECT_EQ(rateFrame(10), "#02g0A");
  EXPECT_EQ(rateFrame(300), "#02gFF");
  EXPECT_EQ(rateFrame(-4), "#02g00");
}

TEST(Frames, TestEraseTakesExactlyFiveHexDigits) {
  struct Row {
    std::string digits, expected;  // empty expected: refused
  };
  // Exactly five hex digits are taken, in either case, and sent as typed.
  const Row rows[] = {{"20000", "#14%testErase20000"}, {"E8000", "#14%testEraseE8000"}, {"e8000", "#14%testErasee8000"},
                      {"2000", ""}, {"200000", ""}, {"2000G", ""}, {"", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.digits);
    const Result<std::string> f = testEraseFrame(std::string_view(row.digits));
    if (row.expected.empty()) {
      EXPECT_EQ(f.status().kind(), StatusKind::BadData);
    } else {
      ASSERT_TRUE(f.isOk());
      EXPECT_EQ(*f, row.expected);
    }
  }
}

// With the first flag false, the third flag sends rate 00. Only with both flags false does the
// rate come from the period: 80 for 2.5 ms.
TEST(Frames, RunRateFollowsRecordingThenEditThenMonitor) {
  EXPECT_EQ(runRateFrame(true, 3, true, 2.5), "#02g03");   // an armed recording wins
  EXPECT_EQ(runRateFrame(false, 3, true, 2.5), "#02g00");
  EXPECT_EQ(runRateFrame(false, 3, false, 2.5), "#02g50");
  EXPECT_EQ(runRateFrame(false, 3, false, 1.0), "#02gC7");
}

TEST(Frames, DownloadInOrderWithEmptyMemoriesLeftOut) {
  std::vector<std::uint32_t> x(kMemoryWords, 0), y(kMemoryWords, 0), z(kMemoryWords, 0);
  x[8] = floatBits(2.0f);
  z[0] = 7;
  std::array<std::uint16_t, kAddressTableEntries> table{};
  table[0] = 0x008;
  const std::string rate = runRateFrame(false, 1, false, 2.5);
  DownloadImage image;
  image.execCodeText = "s001\\";
  image.x = x;
  image.y = y;
  image.z = z;
  image.addressTable = table;
  image.adRange = 5;
  image.adOS = 2;
  image.rateFrame = rate;
  image.periodMs = 2.5;
  const Result<std::vector<std::string>> out = downloadFrames(image);
  ASSERT_TRUE(out.isOk());
  // The order is start, code text, the x and z memories with the empty y left out, address table,
  // analogue, the d frame, then rate and period last.
  const std::vector<std::string> expected = {
      "#00i",
      "#06+\\s001\\",
      "#69x00808" "40000000" + std::string(56, '0'),
      "#69z00008" "00000007" + std::string(56, '0'),
      "#29*00008008000000000000000000000",
      "#03a525",
      "#05d00000",
      "#02g50",
      "#04p03E8",
  };
  EXPECT_EQ(*out, expected);

  image.periodMs = 0;
  EXPECT_EQ(downloadFrames(image).status().kind(), StatusKind::BadData);

  image.periodMs = 2.5;
  // A device configuration frame of this kind refuses the download, and its text becomes the
  // status message.
  image.deviceConfigFrame = "#55derror 拡張インターフェースが接続されていません";
  const Result<std::vector<std::string>> refused = downloadFrames(image);
  EXPECT_EQ(refused.status().kind(), StatusKind::BadData);
  EXPECT_EQ(refused.status().message(), image.deviceConfigFrame);
}

}  // namespace
}  // namespace orvex::device::frames
