#include "device/live_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "device/fake_unit.h"

namespace orvex::device {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(LiveRecord, DecodesFieldsWhateverTheSeparator) {
  struct Row {
    const char* name;
    std::string bytes;
    int variables;
    std::uint32_t stamp;
    std::uint16_t duty;
    std::vector<std::uint32_t> values;
  };
  const Row rows[] = {
      {"blanks", "$0000012A0190 3FC00000 C0000000 00000001", 3, 0x12A, 0x190, {0x3FC00000, 0xC0000000, 1}},
      {"commas", "$FFFFFFFF0001,3f800000,00000000,7F800000", 3, 0xFFFFFFFF, 1, {0x3F800000, 0, 0x7F800000}},
      {"no values", "$000000100064", 0, 0x10, 0x64, {}},
      // A field ends at the first non-hex character.
      {"short fields", "$12 45678AB   3FC0 000", 1, 0x12, 0xAB, {0x3FC0}},
      // A record cut short reads the missing characters as the end.
      {"cut short", "$00000001000A 3FC0", 2, 1, 0xA, {0x3FC0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const LiveRecord r = decodeLiveRecord(row.bytes, row.variables);
    EXPECT_EQ(r.stamp, row.stamp);
    EXPECT_EQ(r.duty, row.duty);
    EXPECT_EQ(r.values, row.values);
  }
  EXPECT_EQ(liveRecordLength(3), 40u);
  EXPECT_EQ(liveRecordLength(0), 13u);
  EXPECT_EQ(liveRecordLength(500), liveRecordLength(kMaxLiveValues));
  EXPECT_EQ(liveRecordLength(-1), 13u);
}

TEST(LiveRecord, StoredFormPacksDutyAndStampLowHalf) {
  LiveRecord r{0x12345678, 0x0190, {1, 2}};
  EXPECT_EQ(storedRecord(r), (std::vector<std::uint32_t>{1, 2, 0x01905678}));
}

TEST(LiveRecord, ReadsOnlyWholeRecordsAndSkipsGarbage) {
  FakeUnit unit;
  ASSERT_TRUE(unit.open(kUnitDescription).isOk());
  const std::string first = FakeUnit::makeLiveRecord(1, 0x190, {bits(1.5f), bits(2.0f), 0}, ',');
  ASSERT_EQ(first.size(), 40u);

  // Exactly one record's length waiting: not yet read.
  unit.pushReceived(first);
  std::size_t waiting = *unit.queueStatus();
  Result<std::optional<LiveRecord>> got = nextLiveRecord(unit, waiting, 3);
  ASSERT_TRUE(got.isOk());
  EXPECT_FALSE(got->has_value());
  EXPECT_EQ(*unit.queueStatus(), 40u);

  // One byte more and it is taken; garbage in front goes byte by byte.
  unit.purge(kPurgeReceive);
  unit.pushReceived("xy" + first + "$");
  waiting = *unit.queueStatus();
  got = nextLiveRecord(unit, waiting, 3);
  ASSERT_TRUE(got.isOk());
  ASSERT_TRUE(got->has_value());
  EXPECT_EQ((*got)->values, (std::vector<std::uint32_t>{bits(1.5f), bits(2.0f), 0}));
  EXPECT_EQ(waiting, 1u);
  EXPECT_EQ(*unit.queueStatus(), 1u);
}

TEST(LiveRecord, FailedAndShortReadsOfTheLink) {
  FakeUnit unit;
  ASSERT_TRUE(unit.open(kUnitDescription).isOk());
  const std::string record = FakeUnit::makeLiveRecord(7, 1, {bits(1.0f)});
  unit.pushReceived(record + record);
  std::size_t waiting = *unit.queueStatus();
  unit.failNextRead();
  EXPECT_EQ(nextLiveRecord(unit, waiting, 1).status().kind(), StatusKind::IoError);

  // The device hands back less than asked for the body: the record is read
  // as far as it goes, nothing is invented, and the next pass asks the
  // queue again.
  unit.purge(kPurgeReceive);
  unit.pushReceived(record + "  ");
  waiting = *unit.queueStatus();
  ASSERT_EQ(waiting, 24u);
  unit.shortenNextRead(10, 1);  // the "$" comes whole, the body is cut
  const Result<std::optional<LiveRecord>> got = nextLiveRecord(unit, waiting, 1);
  ASSERT_TRUE(got.isOk());
  ASSERT_TRUE(got->has_value());
  EXPECT_EQ((*got)->stamp, 7u);
  EXPECT_EQ((*got)->duty, 0u);
  EXPECT_EQ((*got)->values, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(waiting, 2u);
  EXPECT_EQ(*unit.queueStatus(), 13u);
}

TEST(LiveRecord, MonitorTexts) {
  struct Row {
    float value;
    std::string text;
  };
  const Row rows[] = {
      {1.5f, "     1.5"},      {2.0f, "     2."},        {0.0f, "     0."},
      {-0.25f, "    -0.25"},   {123456.5f, "123456.5"},   {1.0e-8f, "     0."},
      {std::numeric_limits<float>::infinity(), "           inf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(monitorValueText(bits(row.value)), row.text);
  }
  EXPECT_EQ(monitorValueText(0x3FC00000), "     1.5");

  EXPECT_EQ(dutyText(100), "演算時間=0.250 ms");
  EXPECT_EQ(dutyText(0), "演算時間=0.000 ms");
  EXPECT_EQ(elapsedText(0, 1.0), "00:00:00");
  EXPECT_EQ(elapsedText(3723 * 400, 2.5), "01:02:03");
  EXPECT_EQ(elapsedText(86400u * 1000 + 59999, 1.0), "1day  00:00:59");
  EXPECT_EQ(elapsedText(0xFFFFFFFF, 1.0), "49day  17:02:47");
}

}  // namespace
}  // namespace orvex::device
