/*
 * Drives UnitSession over a FakeUnit and compares the exact frames, monitor lines and pauses of
 * each exchange. The exchanges are opening the unit, polling for the information reply tick by
 * tick, decoding the revision-dependent flags and flash figures, and starting, stopping and
 * closing a run. A second group checks the ROM-write, erase, stand-alone and command-file actions
 * through the same Bench. Most tests call openAndTakeReply first so the session holds a decoded
 * reply. They then call clearRecord so that only the frames of the step under test are compared.
 */
#include "device/unit_session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../unit/prepared_program.h"
#include "device/fake_unit.h"
#include "device/frames.h"

namespace orvex::device {
namespace {

// A session over a FakeUnit; monitor lines and pauses are kept.
struct Bench {
  // The raw pointer to the FakeUnit stays valid because the session owns the unit for its whole
  // life. The callbacks capture this, so a Bench must stay where it was built.
  explicit Bench(bool attached = true) {
    auto owned = std::make_unique<FakeUnit>();
    unit = owned.get();
    unit->setAttached(attached);
    session = std::make_unique<UnitSession>(std::move(owned), [this](const std::string& l) { monitor.push_back(l); },
                                            [this](int ms) { pauses.push_back(ms); });
  }
  bool monitorHas(const std::string& line) const {
    return std::find(monitor.begin(), monitor.end(), line) != monitor.end();
  }
  // Opens the unit and takes the first reply.
  InfoOutcome openAndTakeReply(const FakeUnit::ReplyFields& fields) {
    // The reply is set before openUnit, so the fake answers the information request sent during
    // the open and the first poll takes it. If no outcome came, an empty InfoOutcome is returned.
    unit->setInfoReply(FakeUnit::makeInfoReply(fields));
    EXPECT_TRUE(session->openUnit().unitPresent);
    InfoPoll poll = session->pollInfo();
    EXPECT_EQ(poll.state, InfoPoll::State::taken);
    return poll.outcome.value_or(InfoOutcome{});
  }

  FakeUnit* unit = nullptr;
  std::vector<std::string> monitor;
  std::vector<int> pauses;
  std::unique_ptr<UnitSession> session;
};

TEST(UnitSession, WithoutAUnitTheQuestionIsDueAndNothingIsSent) {
  // With the fake detached, openUnit finds no unit and falls back to simulation. It leaves the
  // revision at -1, lists nothing and writes nothing.
  Bench b(false);
  const OpenOutcome open = b.session->openUnit();
  EXPECT_FALSE(open.unitPresent);
  EXPECT_TRUE(open.askContinue);
  EXPECT_FALSE(open.problem.empty());
  EXPECT_EQ(open.statusText, "シミュレーションモードで起動しました。");
  EXPECT_FALSE(open.infoMenuEnabled);
  EXPECT_EQ(b.session->deviceInfo().deviceRevision, -1);
  EXPECT_FALSE(b.session->infoWaiting());
  EXPECT_TRUE(b.monitor.empty());  // no bridge, no listing
  EXPECT_TRUE(b.unit->writes().empty());
  EXPECT_EQ(std::string(kNoUnitQuestion),
            "USBにOrvex-1を検出できませんが、このままでも             \n\nプログラミングやシミュレーションを実行できます。"
            "             \n\n継続しますか？");
}

TEST(UnitSession, OpenListsPurgesAndRequestsTheInformation) {
  Bench b;
  const OpenOutcome open = b.session->openUnit();
  EXPECT_TRUE(open.unitPresent);
  EXPECT_FALSE(open.askContinue);
  EXPECT_TRUE(open.infoMenuEnabled);
  EXPECT_TRUE(b.session->infoWaiting());
  // The open sends one purge with mask 3 and then three frames. Their monitor lines carry a
  // running character total: 11, then 11 + 9 = 20, then 20 + 8 = 28.
  EXPECT_EQ(b.unit->purges(), std::vector<unsigned>{3});
  EXPECT_EQ(b.unit->frames(), (std::vector<std::string>{"#07?c480020", "#05d00000", "#04%info"}));
  ASSERT_GE(b.monitor.size(), 9u);
  EXPECT_EQ(b.monitor[0], "1 devices are found.");
  EXPECT_EQ(b.monitor[1], "Dev 0:");
  EXPECT_EQ(b.monitor[7], "  Description =Vevodo Dededuruv");
  const std::vector<std::string> tail(b.monitor.end() - 4, b.monitor.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"#07?c480020(11)", "#05d00000(20)", "#04%info(28)", "S/N=-1"}));
}

TEST(UnitSession, ReplyIsReadOnlyFromItsHundredTwentyFourthByte) {
  Bench b;
  b.unit->setAnswersInfo(false);
  b.session->openUnit();
  const std::string reply = FakeUnit::makeInfoReply({});
  // 123 bytes leave the poll waiting and logging NumRx=123. The 124th byte lets it take the reply,
  // log those 124 bytes and leave the receive queue empty.
  b.unit->pushReceived(reply.substr(0, 123));
  EXPECT_EQ(b.session->pollInfo().state, InfoPoll::State::waiting);
  EXPECT_EQ(b.monitor.back(), "NumRx=123");
  b.unit->pushReceived(reply.substr(123, 1));
  const InfoPoll poll = b.session->pollInfo();
  ASSERT_EQ(poll.state, InfoPoll::State::taken);
  EXPECT_TRUE(b.monitorHas("NumRx=124"));
  EXPECT_TRUE(b.monitorHas(reply.substr(0, 124)));
  EXPECT_FALSE(b.session->infoWaiting());
  EXPECT_EQ(*b.unit->queueStatus(), 0u);
}

TEST(UnitSession, LiveRecordsBeforeTheReplyAreSkipped) {
  Bench b;
  b.unit->setAnswersInfo(false);
  b.session->openUnit();
  FakeUnit::ReplyFields fields;
  fields.revision = 22;
  // Two live records arrive ahead of the reply; the poll skips them, 62 bytes by its monitor line,
  // and still decodes revision 22.
  b.unit->pushReceived(FakeUnit::makeLiveRecord(7, 3, {1, 2}) + FakeUnit::makeLiveRecord(8, 3, {1, 2}, ',') +
                       FakeUnit::makeInfoReply(fields));
  const InfoPoll poll = b.session->pollInfo();
  ASSERT_EQ(poll.state, InfoPoll::State::taken);
  EXPECT_EQ(poll.outcome->reply.info.deviceRevision, 22);
  EXPECT_TRUE(b.monitorHas("live records before the reply skipped: 62 bytes"));
  // Text that does not start with a live record skips nothing.
  std::string plain = "Orvex-1 V 010040";
  EXPECT_EQ(skipLiveRecords(plain), 0u);
}

TEST(UnitSession, FiveTicksWithoutAReplyEndTheWaitSilently) {
  Bench b;
  b.unit->setAnswersInfo(false);
  b.session->openUnit();
  // Each poll without data logs NumRx=0. The fifth gives up with no outcome and clears the wait,
  // and a new requestInfo restarts the count of five.
  for (int tick = 1; tick <= 4; ++tick) EXPECT_EQ(b.session->pollInfo().state, InfoPoll::State::waiting) << tick;
  const InfoPoll fifth = b.session->pollInfo();
  EXPECT_EQ(fifth.state, InfoPoll::State::gaveUp);
  EXPECT_FALSE(fifth.outcome);
  EXPECT_FALSE(b.session->infoWaiting());
  EXPECT_EQ(std::count(b.monitor.begin(), b.monitor.end(), "NumRx=0"), 5);
  // A later request waits its five ticks again.
  b.session->requestInfo(kInfoPurposeShow);
  for (int tick = 1; tick <= 4; ++tick) EXPECT_EQ(b.session->pollInfo().state, InfoPoll::State::waiting) << tick;
  EXPECT_EQ(b.session->pollInfo().state, InfoPoll::State::gaveUp);
}

TEST(UnitSession, RevisionsGiveTheirFlagsFiguresAndTexts) {
  struct Row {
    int revision;
    bool branchPad, userLimitAbs, oldFlashMap;
    std::uint32_t addrSW, addrTBL;
    std::int64_t freeSw, freeTbl;
    const char* tableUse;
  };
  // Each row gives a revision's three flags, the free software and table flash for the given end
  // addresses, and the table-use summary line.
  const Row rows[] = {
      {5, true, false, false, 0x08010100, 0x08014FFC, 0x3F00, 0xB004, "テーブル消費 : 8.33%"},
      {22, true, false, true, 0x0800C100, 0x0800FFFC, 0x3F00, 0x10004, "テーブル消費 : 0.00%"},
      {40, false, false, false, 0x08010000, 0x08013FFC, 0x4000, 0xC004, "テーブル消費 : 0.00%"},
      {12, false, true, true, 0x0800C000, 0x0801FFFC, 0x4000, 4, "テーブル消費 : 100.00%"},
  };
  for (const Row& row : rows) {
    Bench b;
    FakeUnit::ReplyFields fields;
    fields.revision = row.revision;
    fields.addrSW = row.addrSW;
    fields.addrTBL = row.addrTBL;
    // 9175 command bytes, shown as 0x23D7 in the monitor line, against 0x08100000 - 0x08020000 =
    // 917504 bytes of command area give the 1.00% command-use line.
    fields.addrCMD = 0x08020000 + 9175;
    const InfoOutcome info = b.openAndTakeReply(fields);
    const DeviceInfo& flags = b.session->deviceInfo();
    EXPECT_EQ(flags.deviceRevision, row.revision);
    EXPECT_EQ(flags.branchPad, row.branchPad) << row.revision;
    EXPECT_EQ(flags.userLimitAbs, row.userLimitAbs) << row.revision;
    EXPECT_EQ(flags.oldFlashMap, row.oldFlashMap) << row.revision;
    EXPECT_EQ(info.reply.flash.freeSw, row.freeSw) << row.revision;
    EXPECT_EQ(info.reply.flash.freeTbl, row.freeTbl) << row.revision;
    EXPECT_EQ(info.reply.flash.freeCmd, 0x08100000 - 0x08020000 - 9175);
    char revision[8];
    // The revision is zero-padded to four digits in the status text, so 5 reads as 0005.
    std::snprintf(revision, sizeof revision, "%04d", row.revision);
    EXPECT_EQ(info.statusText, std::string("Orvex-1 01-") + revision + "を接続しています。");
    EXPECT_EQ(info.stdAloneCaption, "自動運転を有効にする(&Enable)");
    ASSERT_EQ(info.summary.size(), 5u);
    EXPECT_EQ(info.summary[0], "");
    EXPECT_EQ(info.summary[1], "起動モード 　: 通常運転");
    EXPECT_EQ(info.summary[3], row.tableUse) << row.revision;
    EXPECT_EQ(info.summary[4], "コマンド消費 : 1.00%");
    EXPECT_TRUE(b.monitorHas("usedCmd=000023D7"));
    EXPECT_FALSE(info.askStopRunningUnit);
  }
}

TEST(UnitSession, SettingsRevisionWinsAndFlagsAreOnlyEverSet) {
  Bench b;
  // The settings revision 22 overrides the unit's own 40 and sets oldFlashMap. Once it is set back
  // to 0 the next reply's 40 is used, but the flag stays set until openUnit clears it.
  b.session->setSettingsRevision(22);
  b.openAndTakeReply({});  // the unit says 40
  EXPECT_EQ(b.session->deviceInfo().deviceRevision, 22);
  EXPECT_TRUE(b.session->deviceInfo().oldFlashMap);
  b.session->setSettingsRevision(0);
  b.session->requestInfo(kInfoPurposeRomWrite);
  const InfoPoll poll = b.session->pollInfo();
  ASSERT_TRUE(poll.outcome);
  EXPECT_EQ(poll.outcome->purpose, kInfoPurposeRomWrite);
  // With the ROM-write purpose the outcome carries no summary lines.
  EXPECT_TRUE(poll.outcome->summary.empty());  // the ROM write goes on instead
  EXPECT_EQ(b.session->deviceInfo().deviceRevision, 40);
  EXPECT_TRUE(b.session->deviceInfo().oldFlashMap);  // set by the first reply, kept
  b.session->openUnit();                              // the open clears them
  EXPECT_FALSE(b.session->deviceInfo().oldFlashMap);
}

TEST(UnitSession, RunningUnitIsQuestionedOnTheFirstReplyOnly) {
  Bench b;
  FakeUnit::ReplyFields fields;
  // gMode 1 with stdAlone 1 makes the first reply ask whether to stop the unit, and show the
  // disable caption and the stand-alone start mode.
  fields.gMode = 1;
  fields.stdAlone = 1;
  const InfoOutcome first = b.openAndTakeReply(fields);
  EXPECT_TRUE(first.askStopRunningUnit);
  EXPECT_EQ(first.stdAloneCaption, "自動運転を無効にする(&Disable)");
  EXPECT_EQ(first.summary[1], "起動モード 　: スタンドアロン");
  b.unit->clearRecord();
  // Declining sends nothing and accepting sends the stop frame #01L0; a later reply does not ask
  // again.
  ASSERT_TRUE(b.session->answerStopRunningUnit(false));
  EXPECT_TRUE(b.unit->writes().empty());
  ASSERT_TRUE(b.session->answerStopRunningUnit(true));
  EXPECT_EQ(b.unit->writes(), std::vector<std::string>{"#01L0"});
  b.session->requestInfo(kInfoPurposeShow);
  EXPECT_FALSE(b.session->pollInfo().outcome->askStopRunningUnit);
}

// Builds a minimal run request: one preparation frame, an 80-character unit code ending in a
// backslash, 4096-cell memories with one nonzero X word, two address-table entries and a 2.5 ms
// period.
DeviceRunRequest sampleRequest() {
  DeviceRunRequest r;
  r.preparationFrames = {"#45z01003" + std::string(40, '0')};
  r.unitCode = std::string(79, 'v') + "\\";  // 81 characters with the leading backslash
  r.x.assign(4096, 0);
  r.x[9] = 0x3F800000;
  r.y.assign(4096, 0);
  r.z.assign(4096, 0);
  r.addressTable = {1, 2};
  r.periodMs = 2.5;
  r.receiveThread = false;
  return r;
}

TEST(UnitSession, StartSequenceInOrder) {
  Bench b;
  b.openAndTakeReply({});
  b.unit->clearRecord();
  b.monitor.clear();
  bool receiverStarted = false;
  DeviceRunRequest request = sampleRequest();
  request.startReceiver = [&] {
    receiverStarted = true;
    // startReceiver must run before the final #01L1 frame puts the fake into its running state.
    EXPECT_FALSE(b.unit->running());  // before the start frame
  };
  const Result<RunStartOutcome> started = b.session->startDeviceRun(request);
  ASSERT_TRUE(started);
  EXPECT_TRUE(receiverStarted);
  const std::vector<std::string> expected = {
      "#45z01003" + std::string(40, '0'),
      "#02g00#01L0#01fC",
      "#00i",
      "#80+\\" + std::string(79, 'v'),
      "#01+\\",
      "#69x00808" "00000000" "3F800000" + std::string(48, '0'),
      "#29*00008" "001002" + std::string(18, '0'),
      "#03a101",
      "#00d",
      "#02g50",
      "#04p03E8",
      "#01L1",
  };
  EXPECT_EQ(b.unit->writes(), expected);
  long count = 0;
  // cntCmd counts every frame after the preparation frame, so the sum skips expected[0].
  for (std::size_t i = 1; i < expected.size(); ++i) count += static_cast<long>(expected[i].size());
  EXPECT_EQ(started->cntCmd, count);
  EXPECT_EQ(started->monitorRate, 80);
  EXPECT_TRUE(b.session->deviceRunning());
  // The count starts after the preparation's frames; the rate and count lines follow their frames.
  EXPECT_EQ(b.monitor.front(), expected[0] + "(" + std::to_string(28 + 49) + ")");
  EXPECT_EQ(b.monitor[1], "#02g00#01L0#01fC(16)");
  const auto rateLine = std::find(b.monitor.begin(), b.monitor.end(), "更新頻度：80");
  ASSERT_NE(rateLine, b.monitor.end());
  EXPECT_EQ(*(rateLine - 1), "#02g50(" + std::to_string(count - 13) + ")");
  EXPECT_EQ(b.monitor.back(), "FormCmd->cntCmd=" + std::to_string(count));
}

TEST(UnitSession, RateFrameFollowsRecordingAndThinning) {
  struct Row {
    bool armed;
    int thin;
    bool zero;
    double period;
    const char* frame;
    int rate;
  };
  // The rate frame's two hex digits carry the thinning, 12 as 0C, when recording is armed, and 00
  // when the thinning edit is zero. Otherwise they carry the reported rate, 199 as C7. A rate of
  // -1 means no rate line is logged.
  const Row rows[] = {
      {true, 12, false, 1.0, "#02g0C", -1},
      {false, 12, true, 1.0, "#02g00", -1},
      {false, 12, false, 1.0, "#02gC7", 199},
  };
  for (const Row& row : rows) {
    Bench b;
    b.openAndTakeReply({});
    b.unit->clearRecord();
    DeviceRunRequest request = sampleRequest();
    request.recordingArmed = row.armed;
    request.thinning = row.thin;
    request.thinningEditZero = row.zero;
    request.periodMs = row.period;
    const Result<RunStartOutcome> started = b.session->startDeviceRun(request);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->monitorRate, row.rate);
    const std::vector<std::string>& w = b.unit->writes();
    // The rate frame is third from the end, before the period frame and the start frame.
    EXPECT_EQ(w[w.size() - 3], row.frame);
    EXPECT_EQ(b.monitorHas("更新頻度：" + std::to_string(row.rate)), row.rate > 0);
  }
}

TEST(UnitSession, RequestTheUnitCannotTakeSendsNothing) {
  Bench b;
  b.openAndTakeReply({});
  b.unit->clearRecord();
  DeviceRunRequest badConfig = sampleRequest();
  badConfig.deviceConfigFrame = "#33derror 拡張インターフェースが接続されていません";
  DeviceRunRequest tooMany = sampleRequest();
  tooMany.addressTable.assign(33, 1);
  DeviceRunRequest slow = sampleRequest();
  slow.periodMs = 200;
  // A configuration frame carrying an error, 33 address-table entries and a 200 ms period are each
  // refused before any frame is written.
  for (const DeviceRunRequest* r : {&badConfig, &tooMany, &slow}) {
    EXPECT_FALSE(b.session->startDeviceRun(*r));
    EXPECT_TRUE(b.unit->writes().empty());
    EXPECT_FALSE(b.session->deviceRunning());
  }
}

TEST(UnitSession, StopSequenceDrainsAndReportsAShortDrain) {
  Bench b;
  b.openAndTakeReply({});
  ASSERT_TRUE(b.session->startDeviceRun(sampleRequest()));
  b.unit->clearRecord();
  b.pauses.clear();
  // 22 bytes wait in the receive queue. The stop sends the stop and rate-off frames, pauses 10, 10
  // and 100 ms, and drains all 22 bytes.
  b.unit->pushReceived("$0000000100AA 3F800000");
  StopOutcome stop = b.session->stopDeviceRun();
  EXPECT_EQ(b.unit->writes(), (std::vector<std::string>{"#02g00#01L0#01fC", "#02g00"}));
  EXPECT_EQ(b.pauses, (std::vector<int>{10, 10, 100}));
  EXPECT_FALSE(stop.purgeFailed);
  EXPECT_EQ(stop.drained, 22);
  EXPECT_TRUE(stop.infoMenuEnabled);
  EXPECT_TRUE(stop.writeMenuEnabled);
  EXPECT_FALSE(b.session->deviceRunning());
  EXPECT_FALSE(b.monitorHas("error in Purge2()"));

  b.unit->pushReceived("xyz");
  // Cutting the next read to 1 of the 3 waiting bytes makes the drain fall short, which is
  // reported as purgeFailed and logged.
  b.unit->shortenNextRead(1);
  stop = b.session->stopDeviceRun();
  EXPECT_TRUE(stop.purgeFailed);
  EXPECT_TRUE(b.monitorHas("error in Purge2()"));
}

TEST(UnitSession, ClosingStopsARunningUnitAndAlwaysSendsTheRateOff) {
  for (bool running : {true, false}) {
    Bench b;
    b.openAndTakeReply({});
    if (running) {
      ASSERT_TRUE(b.session->startDeviceRun(sampleRequest()));
    }
    // stopNoticeDue follows whether a run is on. closeUnit sends the stop frame only then but the
    // rate-off frame every time, and leaves the fake closed.
    EXPECT_EQ(b.session->stopNoticeDue(), running);
    b.unit->clearRecord();
    b.session->closeUnit();
    const std::vector<std::string> expected =
        running ? std::vector<std::string>{"#02g00#01L0#01fC", "#02g00"} : std::vector<std::string>{"#02g00"};
    EXPECT_EQ(b.unit->writes(), expected);
    EXPECT_FALSE(b.unit->isOpen());
  }
}

TEST(UnitSession, ParameterChangeSendsTheValueAndReloadsItsFilters) {
  Bench b;
  b.openAndTakeReply({});
  unit::testing::PreparedProgram prepared(unit::testing::kLagProgram, b.session->deviceInfo());
  ASSERT_TRUE(prepared.ok());
  const int tau = prepared.cellOf("tau"), wn = prepared.cellOf("wn");
  // Not running: nothing goes out.
  ASSERT_TRUE(b.session->sendParameterChange(prepared.machine, prepared.run->unitCode(), static_cast<std::uint16_t>(tau)));
  EXPECT_TRUE(b.unit->writes().size() == 3);  // the information request only
  ASSERT_TRUE(b.session->startDeviceRun(prepared.request()));
  b.unit->clearRecord();

  prepared.machine.ConstTable[static_cast<std::size_t>(tau)] = 1.5f;
  ASSERT_TRUE(b.session->sendParameterChange(prepared.machine, prepared.run->unitCode(), static_cast<std::uint16_t>(tau)));
  // 1.5f has the bit pattern 3FC00000, which follows the cell index and 01 in the y frame.
  EXPECT_EQ(b.unit->writes(), std::vector<std::string>{"#13y" + frames::hexField(static_cast<std::uint32_t>(tau), 3) +
                                                       "013FC00000"});
  b.unit->clearRecord();
  prepared.machine.ConstTable[static_cast<std::size_t>(wn)] = 20.0f;
  // Changing wn sends its y frame followed by a #45z frame, the same kind as the preparation
  // frame.
  ASSERT_TRUE(b.session->sendParameterChange(prepared.machine, prepared.run->unitCode(), static_cast<std::uint16_t>(wn)));
  ASSERT_EQ(b.unit->writes().size(), 2u);
  EXPECT_EQ(b.unit->writes()[0].substr(0, 9), "#13y" + frames::hexField(static_cast<std::uint32_t>(wn), 3) + "01");
  EXPECT_EQ(b.unit->writes()[1].substr(0, 4), "#45z");
  EXPECT_EQ(b.unit->writes()[1].substr(7, 2), "05");
}

}  // namespace
}  // namespace orvex::device

namespace orvex::device {
namespace {

TEST(DeviceActions, RoomForTheStoredStream) {
  // With 1000 free command bytes, 991 fit and 992 do not. The table and software areas pass at 3
  // and 2 free and refuse even an empty stream at 2 and 1.
  FlashUse flash;
  flash.freeCmd = 1000;
  flash.freeTbl = 3;
  flash.freeSw = 2;
  EXPECT_TRUE(romHasRoom(991, flash));
  EXPECT_FALSE(romHasRoom(992, flash));
  flash.freeTbl = 2;
  EXPECT_FALSE(romHasRoom(0, flash));
  flash.freeTbl = 3;
  flash.freeSw = 1;
  EXPECT_FALSE(romHasRoom(0, flash));
  // 917504 is the whole command area, 0x08100000 - 0x08020000.
  EXPECT_EQ(romWriteQuestion(917504), "ROM化処理を始めます\n\nデータ残 = 917504バイト\n\n「いいえ」を押すと中断します。");
  EXPECT_NE(testRomWriteQuestion("20000").find("送信データ : #14%testErase20000\n\n"), std::string::npos);
}

TEST(DeviceActions, EraseStepsAndTheirWaits) {
  // Without the old flash map, two erase frames go out with waits of 3000 and 1000 ms; with it, a
  // third frame follows, also waiting 1000 ms.
  const std::vector<EraseStep> steps = eraseSteps(false);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].frame, "#08E20131013");
  EXPECT_EQ(steps[0].waitMs, 3000);
  EXPECT_EQ(steps[1].frame, "#08E20131010");
  EXPECT_EQ(steps[1].waitMs, 1000);
  const std::vector<EraseStep> old = eraseSteps(true);
  ASSERT_EQ(old.size(), 3u);
  EXPECT_EQ(old[2].frame, "#08E20131008");
  EXPECT_EQ(old[2].waitMs, 1000);
}

TEST(DeviceActions, RomWriteStoresAWholeStartWithLiveRecordsOff) {
  Bench b;
  b.openAndTakeReply({});
  b.unit->clearRecord();
  // The ROM write wraps a whole run start between #07%saveCmd and #08%writeCmd, with a ~~~~~~~~
  // line after the start frame. It ends with the stop and rate-off frames, so no run stays on.
  ASSERT_TRUE(b.session->writeRom(sampleRequest()));
  const std::vector<std::string>& w = b.unit->writes();
  ASSERT_GE(w.size(), 8u);
  EXPECT_EQ(w[0], "#07%saveCmd");
  EXPECT_EQ(w[1].substr(0, 4), "#45z");
  EXPECT_EQ(w[2], "#02g00#01L0#01fC");
  EXPECT_NE(std::find(w.begin(), w.end(), "#02g00"), w.end());
  const auto start = std::find(w.begin(), w.end(), "#01L1");
  ASSERT_NE(start, w.end());
  const std::vector<std::string> tail(start, w.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"#01L1", "~~~~~~~~", "#08%writeCmd", "#02g00#01L0#01fC", "#02g00"}));
  EXPECT_FALSE(b.session->deviceRunning());
  // Not while a run is on.
  ASSERT_TRUE(b.session->startDeviceRun(sampleRequest()));
  b.unit->clearRecord();
  // During a run the ROM write is refused and sends nothing.
  EXPECT_FALSE(b.session->writeRom(sampleRequest()));
  EXPECT_TRUE(b.unit->writes().empty());
}

TEST(DeviceActions, TestRomWriteNeedsFiveHexDigits) {
  Bench b;
  b.openAndTakeReply({});
  b.unit->clearRecord();
  // The test erase size must be five hex digits: 2000 is refused without a write, and 2A000 is
  // sent in the testErase frame.
  EXPECT_FALSE(b.session->writeRomTest(sampleRequest(), "2000"));
  EXPECT_TRUE(b.unit->writes().empty());
  ASSERT_TRUE(b.session->writeRomTest(sampleRequest(), "2A000"));
  const std::vector<std::string>& w = b.unit->writes();
  EXPECT_NE(std::find(w.begin(), w.end(), "#14%testErase2A000"), w.end());
}

TEST(DeviceActions, StandAloneTogglesByCaption) {
  Bench b;
  b.openAndTakeReply({});
  b.unit->clearRecord();
  std::string caption = kStdAloneEnableCaption;
  // Each call sends setSW 1 or setSW 0 according to the caption passed in, and returns the caption
  // for the opposite action.
  caption = b.session->toggleStandAlone(caption);
  EXPECT_EQ(caption, "自動運転を無効にする");
  caption = b.session->toggleStandAlone(caption);
  EXPECT_EQ(caption, "自動運転を有効する");
  EXPECT_EQ(b.unit->writes(), (std::vector<std::string>{"#07%setSW 1", "#07%setSW 0"}));
}

TEST(DeviceActions, CommandFileCapturesTheWholeStartAndSendsNothing) {
  Bench b;
  b.openAndTakeReply({});
  b.unit->clearRecord();
  // Capturing builds the full start sequence as lines without writing to the unit or starting a
  // run, and turns capture off again afterwards.
  Result<std::vector<std::string>> lines = b.session->captureCommandFile(sampleRequest());
  ASSERT_TRUE(lines);
  EXPECT_TRUE(b.unit->writes().empty());
  EXPECT_FALSE(b.session->deviceRunning());
  EXPECT_FALSE(b.session->queue().capturing());
  EXPECT_EQ(lines->back(), "#01L1");
  // An all-zero memory Y gives no "y" line.
  EXPECT_TRUE(std::none_of(lines->begin(), lines->end(), [](const std::string& l) { return l.rfind("#69y", 0) == 0; }));
  EXPECT_NE(std::find(lines->begin(), lines->end(), "#00i"), lines->end());

  const std::string path = ::testing::TempDir() + "orvex_cmdfile_test.txt";
  ASSERT_TRUE(writeCommandFile(path, {"#00i", "#01L1"}));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[64] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // Each line is written with a CR LF ending.
  EXPECT_EQ(std::string(text, n), "#00i\r\n#01L1\r\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace orvex::device
