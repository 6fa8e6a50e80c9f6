// orvexs-cli unit record, compare, write, stdalone and cmdfile against the
// virtual unit as a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "../unit/unit_process.h"
#include "cli_runner.h"

namespace orvex::cli::test {
namespace {

using unit::testing::UnitProcess;

// Builds examples/NAME/NAME.wfp under the source directory, the layout every example named in
// these tests follows.
std::string example(const std::string& name) {
  return std::string(ORVEX_SOURCE_DIR) + "/examples/" + name + "/" + name + ".wfp";
}

TEST(CliUnitActions, RecordWritesTheCurveWindowsCsvWithDutyAndStamp) {
  UnitProcess unit({"--speed", "4"}, "record");
  ASSERT_TRUE(unit.ready) << unit.log();
  const std::string csv = tempPath("unit_record.csv");
  // Recording sp and pv for 0.5 s, thinned by 10, is expected to give 50 records; each carries the
  // duty and a time stamp besides the two signals.
  const CliRun run = runCli("unit record " + quoted(example("pid_loop")) + " --time 0.5 --thin 10 --record sp,pv --csv " +
                            quoted(csv) + " --unit " + quoted(unit.unitOption()));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^50 of 50 records from cycle [0-9]+\n"))) << run.out;
  const std::string text = readFile(csv);
  // The first record is taken at the start of the recording: time 0, as plotted.
  ASSERT_EQ(text.rfind("time[s],sp,pv,duty[ms],timeStamp\r\n0,", 0), 0u) << text.substr(0, 80);
  // The header and 49 rows end in CRLF, so 50 newlines mean the 50th row is the last line and has
  // no line end.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
  // Stamps step by the thinning ratio.
  std::smatch rows;
  std::vector<long> stamps;
  // Without the multiline flag, $ matches only at the end of the text, which catches that
  // unterminated last row; the header's timeStamp is not a digit run, so only data rows match.
  const std::regex row(",([0-9]+)(\r\n|$)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
    stamps.push_back(std::stol((*it)[1]));
  }
  ASSERT_EQ(stamps.size(), 50u);
  // Stamps that step by 10, such as 1234, 1244, 1254, show that every tenth cycle was stored.
  for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_EQ(stamps[i] - stamps[i - 1], 10) << i;
  std::filesystem::remove(csv);

  // The unit stays usable after a recording, and an unknown record signal is a usage problem with
  // exit 2.
  const CliRun noRoom = runCli("unit record " + quoted(example("pid_loop")) + " --time 0.5 --csv " + quoted(csv) +
                               " --record nothing --unit " + quoted(unit.unitOption()));
  EXPECT_EQ(noRoom.exitCode, 2);
  EXPECT_NE(noRoom.err.find("no signal 'nothing'"), std::string::npos);
}

TEST(CliUnitActions, RecordKeepsWhatCameBeforeTheUnitWentAway) {
  UnitProcess unit({"--fault", "unplug:2"}, "gone");
  ASSERT_TRUE(unit.ready) << unit.log();
  const std::string csv = tempPath("unit_gone.csv");
  // At thinning 10, a 20 s recording expects 2000 records, but the unit is unplugged after 2; the
  // CLI exits 1 and reports how many records it got.
  const CliRun run = runCli("unit record " + quoted(example("pid_loop")) + " --time 20 --thin 10 --csv " + quoted(csv) +
                            " --unit " + quoted(unit.unitOption()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("went away during the recording"), std::string::npos) << run.err;
  std::smatch taken;
  ASSERT_TRUE(std::regex_search(run.out, taken, std::regex("^([0-9]+) of 2000 records"))) << run.out;
  const int records = std::stoi(taken[1]);
  EXPECT_GT(records, 0);
  const std::string text = readFile(csv);
  // The partial CSV holds exactly the reported rows: the header's newline plus an unterminated
  // last row give one newline per record.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), records);
  std::filesystem::remove(csv);
}

TEST(CliUnitActions, RecordThroughNoiseAndCutRecords) {
  // Garbage bytes and cut records on the line must cost neither a record nor the exit status.
  UnitProcess unit({"--speed", "4", "--fault", "garbage:0.5", "--fault", "cut-records"}, "noisy");
  ASSERT_TRUE(unit.ready) << unit.log();
  const std::string csv = tempPath("unit_noisy.csv");
  const CliRun run = runCli("unit record " + quoted(example("pid_loop")) + " --time 0.5 --thin 10 --csv " + quoted(csv) +
                            " --unit " + quoted(unit.unitOption()));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^50 of 50 records"))) << run.out;
  std::filesystem::remove(csv);
}

TEST(CliUnitActions, CompareAgreesOnEveryExampleTheUnitCanRun) {
  UnitProcess unit({"--speed", "10"}, "compare");
  ASSERT_TRUE(unit.ready) << unit.log();
  // Each of these examples must match the PC simulation over one second, within the tolerance the
  // command prints.
  for (const char* name : {"pid_loop", "filter_chain", "fft_spectrum", "user_functions"}) {
    const CliRun run = runCli("unit compare " + quoted(example(name)) + " --time 1 --unit " + quoted(unit.unitOption()));
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.out << run.err;
    EXPECT_NE(run.out.find("compared, tolerance 1e-06"), std::string::npos) << name;
  }
  // measured_input is refused with exit 1 instead of being compared.
  const CliRun fin = runCli("unit compare " + quoted(example("measured_input")) + " --unit " + quoted(unit.unitOption()));
  EXPECT_EQ(fin.exitCode, 1);
  EXPECT_NE(fin.err.find("cannot run on the unit"), std::string::npos);
}

TEST(CliUnitActions, RomWriteThenStandAloneSurvivesARestart) {
  const std::string flash = tempPath("unit.flash");
  // Removing the flash first makes the first unit start empty rather than from what an earlier run
  // left behind.
  std::filesystem::remove(flash);
  {
    UnitProcess unit({"--flash", flash}, "rom");
    ASSERT_TRUE(unit.ready) << unit.log();
    const std::string on = " --unit " + quoted(unit.unitOption());
    const CliRun write = runCli("unit write " + quoted(example("pid_loop")) + on);
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_TRUE(std::regex_search(write.out, std::regex("^ROM write done: [0-9]+ characters stored"))) << write.out;
    const CliRun stdalone = runCli("unit stdalone on" + on);
    ASSERT_EQ(stdalone.exitCode, 0) << stdalone.err;
    EXPECT_EQ(stdalone.out, "stdAlone=1\n");
    // stop() returns the unit program's exit status; the second block reads back the same flash,
    // so the stored state must be there after this unit exits.
    EXPECT_EQ(unit.stop(), 0);
  }
  {
    // Powered up again with the same flash: the stored program runs by itself.
    UnitProcess unit({"--flash", flash}, "rom2");
    ASSERT_TRUE(unit.ready) << unit.log();
    // The unit's own log shows that the stored program started with no command from the PC.
    EXPECT_NE(unit.log().find("stand-alone start"), std::string::npos);
    const std::string on = " --unit " + quoted(unit.unitOption());
    const CliRun info = runCli("unit info --json" + on);
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"stdAlone\": 1"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"gMode\": 1"), std::string::npos) << info.out;
    const CliRun listen = runCli("unit send '#02g0A'" + on);
    ASSERT_EQ(listen.exitCode, 0);
    // The reply to the sent frame must contain "$", the sign of the live record stream.
    EXPECT_NE(listen.out.find("$"), std::string::npos) << "live records stream";
    // The stdalone command prints the resulting flag on stdout, here 0.
    EXPECT_EQ(runCli("unit stdalone off" + on).out, "stdAlone=0\n");
  }
  std::filesystem::remove(flash);
}

TEST(CliUnitActions, WriteRefusesAFullFlashUnlessAllowedToErase) {
  // A flash whose command area is all but used.
  const std::string flash = tempPath("full.flash");
  {
    std::ofstream out(flash, std::ios::binary);
    // A commandBytes value of 917400 is just short of the 917504 free command bytes that a fresh
    // virtual unit reports through info, so the pid_loop download does not fit.
    out << "orvex-unit-flash 1\nstdAlone=0\nswitchWrites=0\ntableWrites=1\ncommandBytes=917400\n";
  }
  UnitProcess unit({"--flash", flash}, "full");
  ASSERT_TRUE(unit.ready) << unit.log();
  const std::string on = " --unit " + quoted(unit.unitOption());
  const CliRun refused = runCli("unit write " + quoted(example("pid_loop")) + on);
  // Without --erase the write is refused with exit 1, and the message names the option that allows
  // it.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--erase erases it first"), std::string::npos) << refused.err;
  const CliRun erased = runCli("unit write " + quoted(example("pid_loop")) + " --erase" + on);
  ASSERT_EQ(erased.exitCode, 0) << erased.err;
  // The unit's log confirms that the erase ran before the write.
  EXPECT_NE(unit.log().find("erase step 20131013"), std::string::npos);
  std::filesystem::remove(flash);
}

TEST(CliUnitActions, CommandFileWithAndWithoutAUnit) {
  const std::string path = tempPath("cmd.txt");
  // The command file needs no unit: a socket with nothing behind it only earns a note on stderr,
  // and the exit status is still 0.
  const CliRun without = runCli("unit cmdfile " + quoted(example("pid_loop")) + " -o " + quoted(path) +
                                " --unit socket:/nonexistent/orvex.sock");
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_NE(without.err.find("no unit on socket:/nonexistent/orvex.sock"), std::string::npos);
  // stdout names the path that was written.
  EXPECT_NE(without.out.find(path), std::string::npos);
  const std::string text = readFile(path);
  // The file must start with the given frames, contain the given frame somewhere and end with the
  // given last frame, each one ending in CRLF.
  EXPECT_EQ(text.rfind("#02g00#01L0#01fC\r\n#00i\r\n#", 0), 0u) << text.substr(0, 60);
  EXPECT_NE(text.find("\r\n#00d\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "#01L1\r\n");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace orvex::cli::test
