// The unit's texts in English: the connection and information lines, the
// live panel's cycle time, the questions of the ROM write and the
// stand-alone menu item, all over the fake link. The frames the unit
// receives are the same in either language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/language_support.h"
#include "base/i18n.h"
#include "device/device_info.h"
#include "device/fake_unit.h"
#include "device/live_record.h"
#include "device/unit_session.h"

namespace orvex::device {
namespace {

using orvex::test::hasJapanese;
using orvex::test::EnglishTexts;

// What one session over the fake unit shows and sends: open, the first
// reply of a stand-alone unit on a known board, the information shown, a
// run start and the stand-alone item clicked twice.
struct SessionTexts {
  std::vector<std::string> shown;
  std::vector<std::string> monitor;
  std::vector<std::string> frames;
};

SessionTexts driveSession(bool attached) {
  SessionTexts texts;
  auto owned = std::make_unique<FakeUnit>();
  FakeUnit* unit = owned.get();
  unit->setAttached(attached);
  UnitSession session(std::move(owned), [&](const std::string& line) { texts.monitor.push_back(line); }, [](int) {});
  FakeUnit::ReplyFields fields;
  fields.exId = 0xC010;
  fields.stdAlone = 1;
  fields.revision = 22;
  unit->setInfoReply(FakeUnit::makeInfoReply(fields));
  const OpenOutcome open = session.openUnit();
  texts.shown.push_back(open.statusText);
  if (!attached) return texts;
  const InfoPoll poll = session.pollInfo();
  EXPECT_EQ(poll.state, InfoPoll::State::taken);
  if (!poll.outcome) return texts;
  texts.shown.push_back(poll.outcome->statusText);
  texts.shown.push_back(poll.outcome->stdAloneCaption);
  texts.shown.insert(texts.shown.end(), poll.outcome->summary.begin(), poll.outcome->summary.end());
  DeviceRunRequest request;
  request.unitCode = std::string(9, 'v') + "\\";
  request.x.assign(4096, 0);
  request.y.assign(4096, 0);
  request.z.assign(4096, 0);
  request.periodMs = 2.5;
  request.receiveThread = false;
  EXPECT_TRUE(session.startDeviceRun(request));
  session.stopDeviceRun();
  std::string caption = poll.outcome->stdAloneCaption;
  for (int click = 0; click < 2; ++click) {
    caption = session.toggleStandAlone(caption);
    texts.shown.push_back(caption);
  }
  texts.frames = unit->writes();
  return texts;
}

TEST(DeviceLanguage, SessionTextsInEnglishFramesUnchanged) {
  const SessionTexts japanese = driveSession(true);
  const SessionTexts japaneseAlone = driveSession(false);
  EnglishTexts english;
  const SessionTexts texts = driveSession(true);
  const SessionTexts alone = driveSession(false);
  EXPECT_EQ(texts.frames, japanese.frames);
  ASSERT_EQ(texts.shown.size(), japanese.shown.size());
  for (std::size_t i = 0; i < texts.shown.size(); ++i) {
    EXPECT_FALSE(hasJapanese(texts.shown[i])) << texts.shown[i];
    if (hasJapanese(japanese.shown[i])) {
      EXPECT_NE(texts.shown[i], japanese.shown[i]);
    }
  }
  for (const std::string& line : texts.monitor) EXPECT_FALSE(hasJapanese(line)) << line;
  EXPECT_EQ(texts.shown[1], "Orvex-1 01-0022 connected. Extension board C010.");
  EXPECT_EQ(texts.shown[2], "&Disable automatic run");
  EXPECT_EQ(texts.shown[4], "Start mode   : stand-alone");
  EXPECT_NE(std::find(texts.monitor.begin(), texts.monitor.end(), "Monitor rate: 80"), texts.monitor.end());
  // The menu item's English caption toggles just as the Japanese one: off, then on again.
  EXPECT_EQ(texts.shown.end()[-2], "Enable automatic run");
  EXPECT_EQ(texts.shown.end()[-1], "Disable automatic run");
  EXPECT_EQ(alone.shown, std::vector<std::string>{"Started in simulation mode."});
  EXPECT_NE(japaneseAlone.shown, alone.shown);
}

TEST(DeviceLanguage, QuestionsAndPanelTextsKeepTheirFigures) {
  EnglishTexts english;
  EXPECT_EQ(dutyText(100), "Compute time=0.250 ms");
  const std::string rom = romWriteQuestion(12345);
  EXPECT_NE(rom.find("Free space = 12345 bytes"), std::string::npos) << rom;
  const std::string test = testRomWriteQuestion("2A000");
  EXPECT_NE(test.find("#14%testErase2A000"), std::string::npos) << test;  // the frame as sent
  for (const char* id : {kNoUnitQuestion, kAlreadyRunningQuestion, kStopNotice, kRomWhileRunningQuestion,
                         kRomAgainNotice, kEraseQuestion, kEraseDoneNotice}) {
    EXPECT_FALSE(hasJapanese(base::Tr(id))) << id;
  }
  EXPECT_FALSE(hasJapanese(rom + test));
}

}  // namespace
}  // namespace orvex::device
