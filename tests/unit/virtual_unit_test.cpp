/*
 * Drives a VirtualUnit through the same UnitSession the desktop program uses, over an in-process
 * UnitLink whose clock the test moves. A downloaded program is stepped cycle by cycle against a PC
 * Machine twin, and their tables and live records must match bit for bit, also after parameter
 * changes sent mid-run. Further cases cover speed scaling, the information reply, malformed input,
 * the ROM write with stand-alone power-up and erase, injected faults, and random bytes.
 */
#include "unit/virtual_unit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "device/live_record.h"
#include "device/unit_session.h"
#include "prepared_program.h"
#include "unit_link_fixture.h"

namespace orvex::unit {
namespace {

using testing::PreparedProgram;
using testing::UnitLink;

// A unit, the session on it and the clock, as the desktop program holds them.
struct Bench {
  // The logger lambda writes into log, which is declared before unit and so is already constructed
  // when unit is built.
  explicit Bench(UnitOptions options = {}) : unit(std::move(options), [this](const std::string& l) { log.push_back(l); }) {
    auto owned = std::make_unique<UnitLink>(unit);
    link = owned.get();
    // The session owns the link; the raw link pointer stays valid only while session lives, and
    // the monitor lambda collects what the session reports.
    session = std::make_unique<device::UnitSession>(std::move(owned), [this](const std::string& l) { monitor.push_back(l); },
                                                    [](int) {});
  }
  // Moves the clock half a second per round until the session stops waiting; returns the reply
  // once taken, or nullopt if waiting ends without one.
  std::optional<device::InfoOutcome> info() {
    while (session->infoWaiting()) {
      link->advanceBy(0.5);
      device::InfoPoll poll = session->pollInfo();
      if (poll.state == device::InfoPoll::State::taken) return poll.outcome;
    }
    return std::nullopt;
  }
  bool logHas(const std::string& part) const {
    for (const std::string& line : log) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // Declaration order matters: log and monitor must precede unit and session, because their
  // constructors capture lambdas that write into them.
  std::vector<std::string> log;
  std::vector<std::string> monitor;
  VirtualUnit unit;
  UnitLink* link = nullptr;
  std::unique_ptr<device::UnitSession> session;
};

// memcmp compares the floats by their bits, so the match is exact and a NaN or a signed zero must
// agree as well.
bool sameCells(const std::array<float, engine::kTableCells>& a, const std::array<float, engine::kTableCells>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

// Steps the PC twin up to (not including) cycle `until`, keeping the values
// of `cells` at every cycle that is a multiple of `rate`.
void stepTwin(engine::Machine& pc, std::uint32_t until, int rate, const std::vector<int>& cells,
              std::map<std::uint32_t, std::vector<std::uint32_t>>& rows) {
  // A row is keyed by stepCount before it is incremented, which is the cycle number the unit
  // stamps on its live records.
  for (; pc.stepCount < until; ++pc.stepCount) {
    ASSERT_TRUE(pc.runStep());
    if (pc.stepCount % static_cast<std::uint32_t>(rate) != 0) continue;
    std::vector<std::uint32_t>& row = rows[pc.stepCount];
    // The bits of each float are kept, so the later comparison with record values is exact.
    for (int cell : cells) row.push_back(std::bit_cast<std::uint32_t>(pc.SignalTable[static_cast<std::size_t>(cell)]));
  }
}

TEST(VirtualUnit, RunsTheDownloadLikeTheSimulationAndTakesParameterChanges) {
  Bench bench;
  ASSERT_TRUE(bench.session->openUnit().unitPresent);
  ASSERT_TRUE(bench.info());
  PreparedProgram prepared(testing::kLagProgram, bench.session->deviceInfo());
  ASSERT_TRUE(prepared.ok());
  // A separate copy, so stepping the twin leaves prepared.machine untouched for the frames sent
  // later.
  engine::Machine pc = prepared.machine;  // the simulation of the same download

  const device::DeviceRunRequest request = prepared.request();
  ASSERT_TRUE(bench.session->startDeviceRun(request));
  EXPECT_TRUE(bench.unit.running());
  EXPECT_EQ(bench.unit.rate(), 199);       // one record about every 0.2 s at 1 ms
  EXPECT_EQ(bench.unit.periodCount(), 400);
  EXPECT_EQ(bench.unit.deviceConfig(), "");

  const int rate = bench.unit.rate();
  std::map<std::uint32_t, std::vector<std::uint32_t>> expected;
  // Half a second at a 1 ms period gives about 500 cycles; the tolerance of 2 allows for where the
  // slices of advanceBy end.
  bench.link->advanceBy(0.5);
  const std::uint32_t firstPart = bench.unit.cycles();
  EXPECT_NEAR(firstPart, 500, 2);
  // The twin is stepped to exactly the unit's cycle count before the tables are compared.
  stepTwin(pc, firstPart, rate, prepared.run->recordVariables(), expected);
  EXPECT_TRUE(sameCells(bench.unit.state().SignalTable, pc.SignalTable));
  EXPECT_TRUE(sameCells(bench.unit.state().InternalTable, pc.InternalTable));

  // TimerTxD: a slower lag and a lower filter frequency, sent while it runs.
  const int tau = prepared.cellOf("tau"), wn = prepared.cellOf("wn");
  ASSERT_GE(tau, 0);
  ASSERT_GE(wn, 0);
  // Each value goes into prepared.machine, from which the frame is built, and into the twin;
  // retuneBiquads recomputes the twin's filter as the unit reloads its own.
  for (auto [cell, value] : {std::pair{tau, 0.2f}, std::pair{wn, 20.0f}}) {
    prepared.machine.ConstTable[static_cast<std::size_t>(cell)] = value;
    ASSERT_TRUE(bench.session->sendParameterChange(prepared.machine, prepared.run->unitCode(),
                                                   static_cast<std::uint16_t>(cell)));
    pc.ConstTable[static_cast<std::size_t>(cell)] = value;
    engine::retuneBiquads(pc, prepared.run->unitCode(), cell);
  }
  // The clock has not moved since firstPart was read, so the change must take effect from that
  // very cycle; the cell appears as three hex digits.
  EXPECT_TRUE(bench.logHas("y[" + device::frames::hexField(static_cast<std::uint32_t>(tau), 3) + "] from cycle " +
                           std::to_string(firstPart)));
  EXPECT_TRUE(bench.logHas("z["));  // the filter's reload
  bench.link->advanceBy(0.5);
  stepTwin(pc, bench.unit.cycles(), rate, prepared.run->recordVariables(), expected);
  EXPECT_TRUE(sameCells(bench.unit.state().SignalTable, pc.SignalTable));
  EXPECT_TRUE(sameCells(bench.unit.state().InternalTable, pc.InternalTable));

  // Every live record carries its cycle and the simulation's values for it.
  std::size_t waiting = *bench.link->queueStatus() + 1;  // the last record is whole too
  // The extra '$' and the extra byte in waiting let the reader see the start of a following
  // record, so the last real one is taken.
  bench.link->received += "$";
  int records = 0;
  for (;;) {
    // Three values per record, for u, y and f; a failed read ends the test, and an empty result
    // ends the loop.
    Result<std::optional<device::LiveRecord>> record = device::nextLiveRecord(*bench.link, waiting, 3);
    ASSERT_TRUE(record);
    if (!*record) break;
    ++records;
    const device::LiveRecord& r = **record;
    // Each stamp must be a cycle the twin kept, so stamps that are not multiples of the rate fail
    // here.
    ASSERT_TRUE(expected.count(r.stamp)) << r.stamp;
    EXPECT_EQ(r.values, expected[r.stamp]) << "cycle " << r.stamp;
  }
  // About 1000 cycles at a rate of 199 give five records, so at least four must arrive.
  EXPECT_GE(records, 4);

  const device::StopOutcome stop = bench.session->stopDeviceRun();
  EXPECT_FALSE(bench.unit.running());
  EXPECT_FALSE(stop.purgeFailed);
  EXPECT_TRUE(stop.writeMenuEnabled);
  EXPECT_EQ(bench.unit.malformedFrames(), 0);
}

TEST(VirtualUnit, SpeedScalesUnitTime) {
  for (double speed : {0.5, 4.0}) {
    UnitOptions options;
    options.speed = speed;
    Bench bench(options);
    bench.session->openUnit();
    ASSERT_TRUE(bench.info());
    PreparedProgram prepared(testing::kLagProgram, bench.session->deviceInfo());
    ASSERT_TRUE(bench.session->startDeviceRun(prepared.request()));
    bench.link->advanceBy(0.25);
    // At speed 1, 0.25 s at 1 ms would be 250 cycles, so 0.5 gives about 125 and 4.0 about 1000.
    EXPECT_NEAR(bench.unit.cycles(), 250 * speed, 2) << speed;
  }
}

TEST(VirtualUnit, InformationReplyTellsRevisionBoardAndRunState) {
  UnitOptions options;
  options.revision = 5;
  options.board = 0xC010;
  Bench bench(options);
  bench.session->openUnit();
  std::optional<device::InfoOutcome> first = bench.info();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->reply.info.deviceRevision, 5);
  EXPECT_TRUE(first->reply.info.branchPad);
  EXPECT_EQ(first->reply.exId, 0xC010u);
  EXPECT_EQ(first->reply.gMode, 0);
  EXPECT_EQ(first->statusText, "Orvex-1 01-0005を接続しています。拡張I/FはC010です。");
  EXPECT_EQ(first->reply.flash.freeCmd, 0x08100000 - 0x08020000);

  PreparedProgram prepared(testing::kLagProgram, bench.session->deviceInfo());
  const device::DeviceRunRequest request = prepared.request(0xC010);
  // With exId 0xC010 the request carries a 'd' frame, and the unit keeps only its argument,
  // without '#09d'.
  EXPECT_EQ(request.deviceConfigFrame, "#09dC10000000");
  ASSERT_TRUE(bench.session->startDeviceRun(request));
  EXPECT_EQ(bench.unit.deviceConfig(), "C10000000");
  bench.session->requestInfo(device::kInfoPurposeShow);
  std::optional<device::InfoOutcome> running = bench.info();
  ASSERT_TRUE(running);
  // gMode reads 0 before the start and 1 while the download runs.
  EXPECT_EQ(running->reply.gMode, 1);
  EXPECT_FALSE(running->askStopRunningUnit);  // only the first reply asks
}

TEST(VirtualUnit, MalformedFramesAreCountedLoggedAndIgnored) {
  Bench bench;
  const char* bad[] = {
      "#01Q1",                 // unknown command
      "#05x00001",             // a memory frame without its words
      "#13y00301ZZZZZZZZ",     // not hex
      "#13y FF0100000000",    // not an address
      "#69xFFF08" "0000000000000000000000000000000000000000000000000000000000000000",  // past the table
      "#01L2",
      "#03aXYZ",
      "#02gZZ",
      "#04p0000",              // a period of nothing
      "#05%hello",
      "#08E12345678",
      "#29*02008000000000000000000000000",  // past the address table
  };
  for (const char* frame : bad) bench.unit.receive(frame, 1.0);
  // Each of the twelve bad frames is counted exactly once.
  EXPECT_EQ(bench.unit.malformedFrames(), static_cast<long>(std::size(bad)));
  bench.unit.receive("garbage\r\n", 1.0);
  // The nine bytes of "garbage\r\n" count as one more, since a whole run of stray bytes is counted
  // once.
  EXPECT_EQ(bench.unit.malformedFrames(), static_cast<long>(std::size(bad)) + 1);
  EXPECT_TRUE(bench.logHas("malformed frame #01Q1: unknown command"));
  EXPECT_TRUE(bench.logHas("9 bytes that start no frame"));
  // Starting with nothing downloaded is refused, and the unit still answers.
  bench.unit.receive("#01L1", 1.0);
  EXPECT_FALSE(bench.unit.running());
  EXPECT_TRUE(bench.logHas("start refused"));
  // After the refused start the same information request still yields a reply at least as long as
  // the shortest valid one.
  bench.unit.receive("#07?c480020#05d00000#04%info", 1.0);
  EXPECT_GE(bench.unit.takeOutput().size(), device::kInfoReplyMinBytes);
}

TEST(VirtualUnit, RomWriteStandAloneAndErase) {
  // The flash file is named per process and removed before and after, so an earlier run cannot
  // leave a stored program behind.
  const std::string flash =
      (std::filesystem::temp_directory_path() / ("orvex_unit_flash_" + std::to_string(::getpid()))).string();
  std::filesystem::remove(flash);
  UnitOptions options;
  options.flashPath = flash;
  std::size_t storedBytes = 0;
  {
    Bench bench(options);
    ASSERT_TRUE(bench.unit.powerUp(bench.link->now));
    bench.session->openUnit();
    ASSERT_TRUE(bench.info());
    PreparedProgram prepared(testing::kLagProgram, bench.session->deviceInfo());
    // The ROM write: the stream between "saveCmd" and the end mark is stored.
    ASSERT_TRUE(bench.session->sendCommand(device::frames::kSaveCommands));
    device::DeviceRunRequest request = prepared.request();
    request.thinningEditZero = true;
    ASSERT_TRUE(bench.session->startDeviceRun(request));
    const long streamChars = bench.session->cntCmd();
    ASSERT_TRUE(bench.session->sendCommand(device::frames::kEndMark));
    ASSERT_TRUE(bench.session->sendCommand(device::frames::kWriteCommands));
    bench.session->stopDeviceRun();
    ASSERT_TRUE(bench.session->sendCommand(device::frames::kStandAloneOn));
    EXPECT_EQ(bench.unit.flash().stdAlone, 1);
    ASSERT_FALSE(bench.unit.flash().stream.empty());
    for (const std::string& f : bench.unit.flash().stream) storedBytes += f.size();
    // The filters' frames of the preparation go before the count starts.
    long preparation = 0;
    for (const std::string& f : request.preparationFrames) preparation += static_cast<long>(f.size());
    // The stored bytes are the characters the session counted after the start plus the preparation
    // frames sent before that count began.
    EXPECT_EQ(static_cast<long>(storedBytes), streamChars + preparation);
    // commandBytes is the stored stream plus 8, and the info reply after power-up reports the same
    // total as usedCmd.
    EXPECT_EQ(bench.unit.flash().commandBytes, static_cast<long>(storedBytes) + 8);
    EXPECT_TRUE(std::filesystem::exists(flash));
  }
  {
    // Power up with the same flash: the stored program runs by itself.
    Bench bench(options);
    ASSERT_TRUE(bench.unit.powerUp(bench.link->now));
    EXPECT_TRUE(bench.unit.running());
    // The stand-alone run comes up with a rate of 10, not the 199 of the desktop run.
    EXPECT_EQ(bench.unit.rate(), 10);
    bench.session->openUnit();
    std::optional<device::InfoOutcome> info = bench.info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->reply.stdAlone, 1);
    EXPECT_EQ(info->reply.gMode, 1);
    EXPECT_TRUE(info->askStopRunningUnit);
    EXPECT_EQ(info->stdAloneCaption, device::kStdAloneDisableCaption);
    EXPECT_EQ(info->reply.flash.usedCmd, static_cast<std::int64_t>(storedBytes + 8));
    EXPECT_EQ(info->reply.flash.usedTbl, 4);
    EXPECT_EQ(info->reply.flash.usedSw, 2);
    // Answering yes to the stop question halts the stand-alone run before the erase steps are
    // sent.
    bench.session->answerStopRunningUnit(true);
    EXPECT_FALSE(bench.unit.running());
    // The erase steps empty the areas and switch stand-alone off.
    for (std::string_view step : device::frames::kEraseSteps) bench.session->sendCommand(step);
    EXPECT_EQ(bench.unit.flash().commandBytes, 0);
    EXPECT_TRUE(bench.unit.flash().stream.empty());
    EXPECT_EQ(bench.unit.flash().stdAlone, 0);
  }
  // A third power-up on the erased flash finds nothing to run.
  Bench after(options);
  ASSERT_TRUE(after.unit.powerUp(after.link->now));
  EXPECT_FALSE(after.unit.running());
  std::filesystem::remove(flash);
}

TEST(VirtualUnit, InjectedFaults) {
  {
    UnitOptions options;
    options.faults.noInfo = true;
    Bench bench(options);
    bench.session->openUnit();
    // info() returns nullopt because the session gives up waiting when no reply comes.
    EXPECT_FALSE(bench.info());
    EXPECT_TRUE(bench.logHas("unanswered"));
  }
  {
    UnitOptions options;
    options.faults.slowInfoMs = 1200;
    Bench bench(options);
    bench.session->openUnit();
    int ticks = 0;
    std::optional<device::InfoOutcome> info;
    while (bench.session->infoWaiting() && !info) {
      bench.link->advanceBy(0.5);
      ++ticks;
      device::InfoPoll poll = bench.session->pollInfo();
      if (poll.outcome) info = poll.outcome;
    }
    EXPECT_TRUE(info);
    // With 0.5 s ticks, the reply delayed by 1.2 s is first seen on the third tick, at 1.5 s.
    EXPECT_EQ(ticks, 3);
  }
  for (bool cut : {true, false}) {
    UnitOptions options;
    options.faults.cutRecords = cut;
    // Either every seventh record is cut short, or noise comes before every record, never both in
    // one run.
    options.faults.garbageRate = cut ? 0.0 : 1.0;
    Bench bench(options);
    bench.session->openUnit();
    ASSERT_TRUE(bench.info());
    PreparedProgram prepared(testing::kLagProgram, bench.session->deviceInfo());
    ASSERT_TRUE(bench.session->startDeviceRun(prepared.request()));
    bench.link->advanceBy(2.0);
    ASSERT_TRUE(bench.link->queueStatus());
    const std::string stream = bench.link->received;
    // The full length of a record carrying three values, used to measure the gaps between '$'
    // starts.
    const std::size_t length = device::liveRecordLength(3);
    std::vector<std::size_t> starts;
    for (std::size_t at = stream.find('$'); at != std::string::npos; at = stream.find('$', at + 1)) starts.push_back(at);
    ASSERT_GE(starts.size(), 9u);
    if (cut) {
      // Every seventh record is five bytes short, the others whole.
      for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        // With i counted from 0, the gaps at i = 6, 13, ... are five bytes short, so the 7th, 14th
        // and later sevenths are cut.
        EXPECT_EQ(starts[i + 1] - starts[i], (i + 1) % 7 == 0 ? length - 5 : length) << "record " << i;
      }
    } else {
      // Noise in front of every record; the reader still finds each one.
      EXPECT_GT(starts[0], 0u);
      for (std::size_t i = 0; i + 1 < starts.size(); ++i) EXPECT_GT(starts[i + 1] - starts[i], length) << i;
      std::size_t waiting = *bench.link->queueStatus();
      std::size_t found = 0;
      for (;;) {
        Result<std::optional<device::LiveRecord>> record = device::nextLiveRecord(*bench.link, waiting, 3);
        ASSERT_TRUE(record);
        if (!*record) break;
        // Every stamp found through the noise is a multiple of the rate of 199.
        EXPECT_EQ((*record)->stamp % 199, 0u);
        ++found;
      }
      EXPECT_EQ(found, starts.size() - 1);  // the last waits for more bytes
    }
  }
}

}  // namespace
}  // namespace orvex::unit

namespace orvex::unit {
namespace {

// Random bytes with real frames among them: the unit never crashes, counts
// what it cannot read, and still answers afterwards.
TEST(VirtualUnit, SurvivesRandomBytes) {
  // A fixed seed, so the same bytes are sent each run and a failure can be repeated.
  std::mt19937 random(7);
  VirtualUnit unit({}, {});
  const std::string frames[] = {"#01L1", "#02g05", "#13y00101", "#00i", "#04p0190", "#01L0", "~~~~~~~~", "#07%saveCmd"};
  double now = 1.0;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    // Up to 40 random bytes, then one real frame taken in turn from the eight above, with the
    // clock moving 1 ms per round.
    const int n = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)));
    bytes += frames[static_cast<std::size_t>(round) % std::size(frames)];
    unit.receive(bytes, now);
    now += 0.001;
    unit.advance(now);
    unit.takeOutput();
  }
  EXPECT_GT(unit.malformedFrames(), 0);
  // A stop, then the same information request as before; the reply must still name the unit after
  // all the noise.
  unit.receive("#01L0#07?c480020#05d00000#04%info", now);
  EXPECT_NE(unit.takeOutput().find("Orvex-1"), std::string::npos);
}

}  // namespace
}  // namespace orvex::unit
