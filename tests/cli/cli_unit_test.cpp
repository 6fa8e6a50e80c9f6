// orvexs-cli unit against the virtual unit as a program on a socket, and the
// unit's program held against the PC simulation of the same download.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <map>
#include <regex>
#include <thread>

#include "../unit/prepared_program.h"
#include "../unit/unit_process.h"
#include "cli_runner.h"
#include "device/live_record.h"
#include "device/socket_link.h"
#include "device/unit_session.h"

namespace orvex::cli::test {
namespace {

using unit::testing::UnitProcess;

const std::string kPidLoop = std::string(ORVEX_SOURCE_DIR) + "/examples/pid_loop/pid_loop.wfp";

// A unit command with the monitor's lines on stderr. Every wait in the
// command is bounded, so none of these can hang.
CliRun runBounded(const std::string& args) { return runCli("unit " + args + " --log"); }

class EnvironmentUnit {
 public:
  // The third argument 1 overwrites any earlier value, so commands given no --unit inside the
  // scope use this unit.
  explicit EnvironmentUnit(const std::string& value) { ::setenv("ORVEXS_UNIT", value.c_str(), 1); }
  // The variable is cleared when the scope ends, so commands after the block find no unit in the
  // environment.
  ~EnvironmentUnit() { ::unsetenv("ORVEXS_UNIT"); }
};

TEST(CliUnit, InfoListSendAndRunOnTheVirtualUnit) {
  UnitProcess unit({"--revision", "22", "--board", "C010"}, "cli");
  ASSERT_TRUE(unit.ready) << unit.log();
  const std::string on = " --unit " + quoted(unit.unitOption());

  const CliRun json = runBounded("info --json" + on);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // Each field is looked for as its own substring, so their order does not matter; revision 22
  // comes from the --revision the unit was started with.
  for (const char* part : {"\"revision\": 22", "\"model\": \"01\"", "\"exId\": 49168", "\"gMode\": 0",
                           "\"stdAlone\": 0", "\"addrSW\": 134266880", "\"addrTBL\": 134283260",
                           "\"addrCMD\": 134348800", "\"freeSw\": 16384", "\"freeTbl\": 65540",
                           "\"freeCmd\": 917504"}) {
    EXPECT_NE(json.out.find(part), std::string::npos) << part << " in " << json.out;
  }
  // A single newline means the JSON is printed on one line.
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
  EXPECT_NE(json.err.find("#04%info(28)"), std::string::npos);  // --log shows the traffic

  const CliRun plain = runBounded("info" + on);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // Without --json the report is readable text, and two of its lines are checked word for word.
  EXPECT_NE(plain.out.find("Orvex-1 01-0022を接続しています。拡張I/FはC010です。"), std::string::npos);
  EXPECT_NE(plain.out.find("起動モード 　: 通常運転"), std::string::npos);

  {
    EnvironmentUnit environment(unit.unitOption());
    // list takes its unit only from the ORVEXS_UNIT variable set just above.
    const CliRun list = runBounded("list");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("1 devices are found."), std::string::npos);
    EXPECT_NE(list.out.find("  Description =Vevodo Dededuruv"), std::string::npos);
  }

  // Each quoted argument goes out as one frame; the replies are expected to carry the board given
  // at start-up.
  const CliRun send = runBounded("send '#07?c480020' '#05d00000' '#04%info'" + on);
  ASSERT_EQ(send.exitCode, 0) << send.err;
  EXPECT_NE(send.out.find("EXID=C010"), std::string::npos) << send.out;

  // A 0.6 s run with Kp set on the command line; stdout counts the characters sent and the live
  // records received, and --log puts the frames on stderr.
  const CliRun run = runBounded("run " + quoted(kPidLoop) + " --time 0.6 --set Kp=3" + on);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^[0-9]+ characters sent, [0-9]+ live records received\n")))
      << run.out;
  EXPECT_NE(run.out.find("last record: cycle "), std::string::npos);
  EXPECT_NE(run.err.find("#09dC10000000"), std::string::npos);  // the board's configuration went out
  const std::string log = unit.log();
  EXPECT_NE(log.find("program started"), std::string::npos);
  EXPECT_NE(log.find("stopped by the PC"), std::string::npos);
  // stop() returns the unit program's exit status, and the summary with its count of malformed
  // frames is read from the log after it.
  EXPECT_EQ(unit.stop(), 0);
  EXPECT_NE(unit.log().find(" 0 malformed"), std::string::npos) << unit.log();
}

// The receive thread records from the real socket: four armed records, then
// every fifth cycle stored, a parameter changed half way, "#02g0A" once.
TEST(CliUnit, RecordingFromTheUnitFollowsTheSimulationThroughAParameterChange) {
  UnitProcess unit({"--revision", "40", "--verbose"}, "twin");
  ASSERT_TRUE(unit.ready) << unit.log();
  // The session is opened straight over the socket with no CLI between, so the test can reach the
  // receive thread's shared state.
  device::UnitSession session(std::make_unique<device::SocketLink>(unit.socketPath), {});
  ASSERT_TRUE(session.openUnit().unitPresent);
  // Polls every 100 ms until the information reply has an outcome or is no longer awaited;
  // lastReply then shows whether a reply came.
  while (session.infoWaiting()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (session.pollInfo().outcome) break;
  }
  ASSERT_TRUE(session.lastReply());
  unit::testing::PreparedProgram prepared(unit::testing::kLagProgram, session.deviceInfo());
  ASSERT_TRUE(prepared.ok());
  // pc is copied before tau is changed below, so the PC replay starts from the program as first
  // sent and makes the change itself at the cycle the unit took it.
  engine::Machine pc = prepared.machine;

  constexpr int kThin = 5, kSamples = 120, kColumns = 4;  // thin 10 would itself read "#02g0A"
  // 120 records of four cells each: the three recorded signals and a stamp.
  std::vector<float> cells(kSamples * kColumns);
  device::DeviceRunRequest request = prepared.request();
  request.receiveThread = true;
  request.recordingArmed = true;
  request.thinning = kThin;
  request.recordTarget = {cells.data(), kSamples, 40};
  std::atomic<int> displays{0};
  request.display = [&] { ++displays; };
  ASSERT_TRUE(session.startDeviceRun(request));
  std::shared_ptr<device::ReceiveShared> shared = session.receiveState();

  // Polls every 10 ms until done() holds or time runs out, then asks done() once more so that a
  // success at the last moment still counts.
  auto waitFor = [&](auto done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  // By half the samples the four armed records are used up, so armed must be false before the
  // parameter is changed.
  ASSERT_TRUE(waitFor([&] { return shared->count >= kSamples / 2; }, 10.0)) << shared->count;
  EXPECT_FALSE(shared->armed);
  const int tau = prepared.cellOf("tau");
  // Only tau changes in the prepared machine, and only that table cell is sent.
  prepared.machine.ConstTable[static_cast<std::size_t>(tau)] = 0.01f;
  ASSERT_TRUE(session.sendParameterChange(prepared.machine, prepared.run->unitCode(), static_cast<std::uint16_t>(tau)));
  // Recording ends on its own once all 120 records are stored.
  ASSERT_TRUE(waitFor([&] { return !shared->recording && shared->count == kSamples; }, 10.0)) << shared->count;
  EXPECT_TRUE(shared->newData);
  session.stopDeviceRun();
  session.closeUnit();
  EXPECT_GE(displays, 1);
  EXPECT_EQ(unit.stop(), 0);

  const std::string log = unit.log();
  std::smatch found;
  // The unit's verbose log names the cycle at which the new tau took effect.
  ASSERT_TRUE(std::regex_search(log, found, std::regex("y\\[[0-9A-F]{3}\\] from cycle ([0-9]+)"))) << log;
  const std::uint32_t changedAt = static_cast<std::uint32_t>(std::stoul(found[1]));
  std::size_t idle = 0;
  for (std::size_t at = log.find("rx #02g0A"); at != std::string::npos; at = log.find("rx #02g0A", at + 1)) ++idle;
  EXPECT_EQ(idle, 1u);

  // Each stored record against the simulation at its cycle (the low 16 bits
  // of the stamp ride in the last column).
  std::vector<std::uint32_t> stamps;
  for (int r = 0; r < kSamples; ++r) {
    // The stamp cell holds integer bits rather than a float value, so it is read with bit_cast;
    // 120 stamps 5 apart span 595 cycles.
    stamps.push_back(std::bit_cast<std::uint32_t>(cells[r * kColumns + 3]) & 0xFFFF);
    if (r > 0) {
      EXPECT_EQ(stamps[r] - stamps[r - 1], static_cast<std::uint32_t>(kThin)) << r;
    }
  }
  int before = 0, after = 0;
  int row = 0;
  // Steps the copy one cycle at a time up to the last stamp, setting tau before the step at
  // changedAt as the unit did; only cycles equal to the next stamp are compared.
  for (; pc.stepCount <= stamps.back() && row < kSamples; ++pc.stepCount) {
    if (pc.stepCount == changedAt) pc.ConstTable[static_cast<std::size_t>(tau)] = 0.01f;
    ASSERT_TRUE(pc.runStep());
    if (pc.stepCount != stamps[row]) continue;
    for (int c = 0; c < 3; ++c) {
      const int cell = prepared.run->recordVariables()[static_cast<std::size_t>(c)];
      // The comparison is bit for bit, because the unit and the PC must produce the same floats,
      // not merely close ones.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(cells[row * kColumns + c]),
                std::bit_cast<std::uint32_t>(pc.SignalTable[static_cast<std::size_t>(cell)]))
          << "cycle " << pc.stepCount << " column " << c;
    }
    (pc.stepCount < changedAt ? before : after) += 1;
    ++row;
  }
  EXPECT_EQ(row, kSamples);
  // At least ten rows on each side of the change make sure both values of tau were checked.
  EXPECT_GE(before, 10);
  EXPECT_GE(after, 10);
}

TEST(CliUnit, FailuresAreClearAndNeverHang) {
  // A socket with nothing behind it is a runtime failure with exit 1, not a usage problem.
  const CliRun none = runBounded("info --unit socket:/nonexistent/orvex.sock");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no unit found on socket:/nonexistent/orvex.sock"), std::string::npos) << none.err;

  struct Usage {
    const char* args;
    const char* says;
  };
  const Usage usages[] = {
      {"", "unit needs a command"},
      {"flash", "unknown unit command"},
      {"info --unit usb", "unknown unit 'usb'"},
      {"run", "exactly one PROJECT"},
      {"send", "at least one FRAME"},
      {"run a.wfp --json", "--json belongs to unit info"},
      {"info --time 3", "--time and --set belong to unit run"},
      {"run a.wfp --time -1", "--time needs seconds"},
      {"run a.wfp --set x", "--set needs NAME=VALUE"},
  };
  // Each of these is a usage problem and exits with 2.
  for (const Usage& u : usages) {
    const CliRun run = runCli(std::string("unit ") + u.args);
    EXPECT_EQ(run.exitCode, 2) << u.args;
    EXPECT_NE(run.err.find(u.says), std::string::npos) << u.args << ": " << run.err;
  }
  {
    EnvironmentUnit environment("serial:/dev/ttyUSB0");
    // This unit, taken from the environment, makes info exit with 2, the usage status.
    EXPECT_EQ(runBounded("info").exitCode, 2);
  }

  // The no-info option keeps the unit silent to the information request; the CLI gives up with
  // exit 1 instead of waiting.
  UnitProcess silent({"--fault", "no-info"}, "silent");
  ASSERT_TRUE(silent.ready) << silent.log();
  const CliRun quiet = runBounded("info --unit " + quoted(silent.unitOption()));
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_NE(quiet.err.find("did not answer the information request"), std::string::npos) << quiet.err;

  UnitProcess vanishing({"--fault", "unplug:1.5"}, "unplug");
  ASSERT_TRUE(vanishing.ready) << vanishing.log();
  const auto started = std::chrono::steady_clock::now();
  // A 30 s run against a unit unplugged after 1.5 s must end within 20 s with exit 1, and the unit
  // program must then end within 5 s.
  const CliRun cut = runBounded("run " + quoted(kPidLoop) + " --time 30 --unit " + quoted(vanishing.unitOption()));
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("went away during the run"), std::string::npos) << cut.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(vanishing.endsWithin(5.0));
}

TEST(CliUnit, UnitProgramOptions) {
  const std::string unitPath = ORVEX_UNIT_PATH;
  struct Row {
    const char* args;
    int exitCode;
  };
  // Only --help succeeds; each bad value, unknown option or option missing its argument exits with
  // 2.
  const Row rows[] = {
      {"--help", 0},          {"--speed 0", 2},           {"--fault bogus", 2}, {"--fault garbage:2", 2},
      {"--board XYZW1", 2},   {"--revision 10000", 2},    {"--frobnicate", 2},  {"--socket", 2},
  };
  for (const Row& row : rows) {
    // std::system runs the line through the shell with its output thrown away, and WEXITSTATUS
    // takes the program's exit code from the wait status.
    const int status = std::system((quoted(unitPath) + " " + row.args + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), row.exitCode) << row.args;
  }
}

}  // namespace
}  // namespace orvex::cli::test
