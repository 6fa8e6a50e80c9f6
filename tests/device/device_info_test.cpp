/*
 * Checks how a device revision becomes the flags of DeviceInfo, how a raw information reply is
 * decoded, and the texts built from the result. The first test calls deviceInfoForRevision
 * directly. The InfoReply tests decode a stored reply file, replies built by replyWith and
 * unreadable ones, and compare the revision, keys, addresses and flash figures. The last test
 * calls flashUse and infoSummaryLines directly, so both flash layouts are checked without any
 * reply.
 */
#include "device/device_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orvex::device {
namespace {

// The rows sit on both sides of each change in the flags (1 and 2, 17 and 18, 21 and 22, 33 and
// 34), so a range limit moved by one breaks a row.
TEST(DeviceInfo, FlagsFromTheRevision) {
  struct Row {
    int revision;
    bool branchPad, userLimitAbs, oldFlashMap, lacksFeatures;
  };
  const Row rows[] = {
      {1, false, true, true, true},    {2, true, false, false, false}, {5, true, false, false, false},
      {11, true, false, false, false}, {17, false, true, true, true},   {18, false, true, true, false},
      {21, false, true, true, false},  {22, true, false, true, false},  {33, true, false, false, false},
      {34, false, false, false, false}, {40, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.revision);
    const DeviceInfo info = deviceInfoForRevision(row.revision);
    EXPECT_TRUE(info.unitPresent);
    EXPECT_EQ(info.deviceRevision, row.revision);
    EXPECT_EQ(info.branchPad, row.branchPad);
    EXPECT_EQ(info.userLimitAbs, row.userLimitAbs);
    EXPECT_EQ(info.oldFlashMap, row.oldFlashMap);
    EXPECT_EQ(lacksExtendedFeatures(info), row.lacksFeatures);
  }
  EXPECT_FALSE(lacksExtendedFeatures(DeviceInfo{}));  // no unit: nothing to refuse
}

// Reads the whole file in binary mode, so the NUL and every byte after it reach the decoder as
// stored. A file that cannot be opened gives an empty string, which the size assertion below then
// stops.
std::string readReply(const char* name) {
  std::ifstream in(std::string(ORVEX_TEST_DATA) + "/device/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InfoReply, DecodesEveryFieldOfAStoredReply) {
  const std::string raw = readReply("info_reply_rev22.bin");
  ASSERT_GE(raw.size(), kInfoReplyMinBytes);
  const Result<InfoReply> reply = decodeInfoReply(raw);
  ASSERT_TRUE(reply.isOk()) << reply.status().message();
  EXPECT_EQ(reply->text.size(), 150u);  // cut at the NUL
  EXPECT_EQ(reply->model, "03");
  EXPECT_EQ(reply->revisionText, "0022");
  EXPECT_EQ(reply->info.deviceRevision, 22);
  EXPECT_TRUE(reply->info.unitPresent);
  EXPECT_TRUE(reply->info.branchPad);
  EXPECT_TRUE(reply->info.oldFlashMap);
  EXPECT_FALSE(reply->info.userLimitAbs);
  EXPECT_EQ(reply->exId, 0xA010u);
  EXPECT_EQ(reply->gMode, 1);
  EXPECT_EQ(reply->addrSW, 0x08010400u);
  EXPECT_EQ(reply->addrTBL, 0x08014FFCu);
  EXPECT_EQ(reply->addrCMD, 0x08030000u);
  EXPECT_EQ(reply->stdAlone, 1);
  EXPECT_TRUE(reply->missingKeys.empty());
  // Old flash layout, as revision 22 has it.
  EXPECT_EQ(reply->flash.usedSw, 0x4400);
  EXPECT_EQ(reply->flash.usedTbl, 0x5000);
  // With addrSW 0x08010400, usedSw 0x4400 and freeSw -0x400 put the old switch area at 0x0800C000
  // to 0x08010000, so the switches run 0x400 bytes past its end.
  EXPECT_EQ(reply->flash.freeSw, -0x400);
  EXPECT_EQ(reply->flash.usedCmd, 0x10000);
  // freeTbl is 0x08020000 less addrTBL 0x08014FFC, and freeCmd 0xD0000 is 0x08100000 less addrCMD
  // 0x08030000.
  EXPECT_EQ(reply->flash.freeTbl, 0xB004);
  EXPECT_EQ(reply->flash.freeCmd, 0xD0000);

  // The board A010 is named because EXID was read; the model 03 and the padded revision 0022 come
  // from the reply text.
  EXPECT_EQ(connectionStatusText(*reply), "Orvex-1 03-0022を接続しています。拡張I/FはA010です。");
  EXPECT_EQ(flashMonitorLines(reply->flash),
            (std::vector<std::string>{"usedSw =00004400", "usedTbl=00005000", "usedCmd=00010000"}));
  // For the old layout, 0x4400 of a 0x4000 switch area is 106.25%, 0x5000 of 65536 table bytes is
  // 31.25%, and 0x10000 of 0xE0000 command bytes is 7.14%.
  EXPECT_EQ(infoSummaryLines(*reply), (std::vector<std::string>{
                                          "",
                                          "起動モード 　: スタンドアロン",
                                          "スイッチ消費 : 106.25%",
                                          "テーブル消費 : 31.25%",
                                          "コマンド消費 : 7.14%",
                                      }));
}

// Puts the model 01 before the revision field at offsets 12 to 15, then pads with blanks to at
// least 130 bytes, so the key list can be short or empty.
std::string replyWith(std::string revisionField, std::string keys) {
  std::string r = "Orvex-1 V 01" + revisionField + " " + keys;
  if (r.size() < 130) r.append(130 - r.size(), ' ');
  return r;
}

TEST(InfoReply, RevisionFlagsAndTheSettingsOverride) {
  const std::string keys = "EXID=0000 gMode=0 addrSW=08010000 addrTBL=08013FFC addrCMD=08020000 stdAlone=0";
  struct Row {
    std::string field;
    int settingsRevision;
    int revision;
    std::string padded;
    bool branchPad, userLimitAbs, oldFlashMap;
  };
  // Leading blanks read as zeros, so "  33" gives 33 shown as 0033. A nonzero settings revision
  // replaces the reply's field, even an unreadable one such as abcd, and 9999 sets no flag.
  const Row rows[] = {
      {"0022", 0, 22, "0022", true, false, true},   {"0005", 0, 5, "0005", true, false, false},
      {"0040", 0, 40, "0040", false, false, false}, {"0012", 0, 12, "0012", false, true, true},
      {"  33", 0, 33, "0033", true, false, false},  {"0040", 7, 7, "0007", false, true, true},
      {"abcd", 30, 30, "0030", true, false, false}, {"9999", 0, 9999, "9999", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field + "/" + std::to_string(row.settingsRevision));
    const Result<InfoReply> reply = decodeInfoReply(replyWith(row.field, keys), row.settingsRevision);
    ASSERT_TRUE(reply.isOk());
    EXPECT_EQ(reply->info.deviceRevision, row.revision);
    EXPECT_EQ(reply->revisionText, row.padded);
    EXPECT_EQ(reply->info.branchPad, row.branchPad);
    EXPECT_EQ(reply->info.userLimitAbs, row.userLimitAbs);
    EXPECT_EQ(reply->info.oldFlashMap, row.oldFlashMap);
  }
}

// The last reply is 16 bytes with a NUL at offset 14, so the text cut at the NUL keeps only two
// revision digits and is refused like the others.
TEST(InfoReply, UnreadableOrIncompleteReplies) {
  // No revision number: refused rather than guessed.
  for (const std::string& raw : {std::string(), std::string("Orvex-1 V 01"), replyWith("00x2", ""),
                                 replyWith("----", ""), std::string("Orvex-1 V 0100\0" "22", 16)}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(decodeInfoReply(raw).status().kind(), StatusKind::BadData);
  }

  // Keys that are missing read as 0 and are named; without all three
  // addresses no flash figures are made up.
  const Result<InfoReply> partial = decodeInfoReply(replyWith("0040", "gMode=0 addrSW=08010400 stdAlone=x"));
  ASSERT_TRUE(partial.isOk());
  // stdAlone=x is present but has no hex value, so it is listed with the absent keys, in the order
  // EXID, addrTBL, addrCMD, stdAlone. gMode is read and not listed.
  EXPECT_EQ(partial->missingKeys, (std::vector<std::string>{"EXID=", "addrTBL=", "addrCMD=", "stdAlone="}));
  EXPECT_EQ(partial->addrSW, 0x08010400u);
  EXPECT_EQ(partial->flash.usedSw, 0);
  EXPECT_EQ(partial->flash.freeCmd, 0);
  EXPECT_EQ(connectionStatusText(*partial), "Orvex-1 01-0040を接続しています。");

  // The first occurrence of a key wins; an unknown board is not named.
  const Result<InfoReply> twice = decodeInfoReply(replyWith("0040", "EXID=B031 EXID=A010"));
  ASSERT_TRUE(twice.isOk());
  EXPECT_EQ(twice->exId, 0xB031u);
  EXPECT_EQ(connectionStatusText(*twice), "Orvex-1 01-0040を接続しています。");
}

TEST(InfoReply, FlashFiguresForBothLayouts) {
  // In the current layout the switch area runs from 0x08010000 to 0x08014000: addrSW 0x08011000
  // uses 0x1000 and leaves 0x3000. The table, ending at 0x08014FFC plus 4, uses 0x1000.
  const FlashUse current = flashUse(0x08011000, 0x08014FFC, 0x08010000, false);
  EXPECT_EQ(current.usedSw, 0x1000);
  EXPECT_EQ(current.freeSw, 0x3000);
  EXPECT_EQ(current.usedTbl, 0x1000);
  EXPECT_EQ(current.usedCmd, 0);  // below the command area: none used
  EXPECT_EQ(current.freeTbl, 0xB004);
  EXPECT_EQ(current.freeCmd, 0xF0000);
  const FlashUse old = flashUse(0x0800C000, 0x0800FFFC, 0x08020000, true);
  EXPECT_EQ(old.usedSw, 0);
  EXPECT_EQ(old.freeSw, 0x4000);
  EXPECT_EQ(old.usedTbl, 0);
  // A negative figure is shown as its 32-bit pattern.
  EXPECT_EQ(flashMonitorLines(flashUse(0x08000000, 0x08013FFC, 0x08020000, false))[0], "usedSw =FFFF0000");

  // A default-built reply shows normal running. 24576 table bytes are 50% of 49152 in the current
  // layout and 37.5% of 65536 in the old one.
  InfoReply normal;
  normal.info.oldFlashMap = false;
  normal.flash.usedTbl = 49152 / 2;
  EXPECT_EQ(infoSummaryLines(normal)[1], "起動モード 　: 通常運転");
  EXPECT_EQ(infoSummaryLines(normal)[3], "テーブル消費 : 50.00%");
  normal.info.oldFlashMap = true;
  EXPECT_EQ(infoSummaryLines(normal)[3], "テーブル消費 : 37.50%");
}

}  // namespace
}  // namespace orvex::device
