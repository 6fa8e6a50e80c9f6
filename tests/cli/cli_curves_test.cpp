// orvexs-cli simulate's curve options through the real program: --stats on
// a counter whose figures are worked out by hand (whole run, a time span, a
// span of one row), the pictures with --svg, --y-range, --grid and
// --spectrum, and every misuse of them refused with a clear message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli_runner.h"

namespace {

using orvex::cli::test::CliRun;
using orvex::cli::test::quoted;
using orvex::cli::test::readFile;
using orvex::cli::test::runCli;
using orvex::cli::test::tempPath;

// Hand-made inputs for simulate; ORVEX_TEST_DATA is a macro given at build time, so the folder is
// fixed when the test is compiled.
const std::string kData = std::string(ORVEX_TEST_DATA) + "/cli/simulate/";
const std::string kExamples = std::string(ORVEX_SOURCE_DIR) + "/examples/";

// Figures are printed with at most nine significant digits and no trailing zeros, so sqrt(38.5) =
// 6.2048368229... shows as 6.20483682 and sqrt(50 / 3) = 4.08248290... as 4.0824829. The whole
// table is compared, so a change of format fails every row.
TEST(CliCurves, StatsOfACounterByHand) {
  // 10 rows at 1 ms: n = 1..10 (row n at t = n ms), twice = 2n.
  const std::string counter = "simulate " + quoted(kData + "counter.txt") + " --time 0.01 --record n,twice --stats";
  // Tab-separated columns; pp is max minus min, e.g. 10 - 1 = 9 for n over the whole run.
  const std::string header = "signal\tmin\tmax\tmean\trms\tpp\n";
  struct Row {
    const char* what;
    std::string extra;
    std::string table;
  };
  // Both bounds are inclusive, and bounds outside the run are clipped, not refused. --from 0.0095
  // keeps only the row at 10 ms, and --to 0.002 keeps the rows at 1 and 2 ms (mean 1.5, rms sqrt(5
  // / 2) = 1.58113883, pp 1). --from -5 --to 99 gives the whole-run table.
  const Row rows[] = {
      // rms of 1..10 = sqrt(385 / 10)
      {"the whole run", "", header + "n\t1\t10\t5.5\t6.20483682\t9\ntwice\t2\t20\t11\t12.4096736\t18\n"},
      // rows at 3, 4 and 5 ms: rms = sqrt(50 / 3)
      {"from 3 ms to 5 ms", " --from 0.003 --to 0.005", header + "n\t3\t5\t4\t4.0824829\t2\ntwice\t6\t10\t8\t8.16496581\t4\n"},
      {"a span of one row", " --from 0.004 --to 0.004", header + "n\t4\t4\t4\t4\t0\ntwice\t8\t8\t8\t8\t0\n"},
      {"from alone runs to the end", " --from=0.0095", header + "n\t10\t10\t10\t10\t0\ntwice\t20\t20\t20\t20\t0\n"},
      {"to alone starts at the beginning", " --to 0.002", header + "n\t1\t2\t1.5\t1.58113883\t1\ntwice\t2\t4\t3\t3.16227766\t2\n"},
      {"bounds beyond the run", " --from -5 --to 99", header + "n\t1\t10\t5.5\t6.20483682\t9\ntwice\t2\t20\t11\t12.4096736\t18\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Runs under runCli's default environment: the C locale with no stored setting.
    const CliRun run = runCli(counter + row.extra);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, row.table);
    EXPECT_EQ(run.err, "t=10ms (10step)\n");  // the status keeps out of the table
  }
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
  // 24 bytes cover the 8-byte signature, the first chunk's length and type, and the width and
  // height; the compare from offset 1 skips the signature's non-ASCII first byte. Anything else
  // gives {0, 0}, which the 640x480 comparison rejects.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&](std::size_t at) {
    uint32_t v = 0;
    // Big-endian: bytes 00 00 02 80 give 0x280 = 640. The unsigned char cast keeps bytes above
    // 0x7F from sign-extending into the high bits.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

// --y-range names its strip by number (1) or by signal (bqOut); both forms are checked in one run
// that writes a PNG and an SVG together.
TEST(CliCurves, PicturesTakeTheirOptions) {
  const std::string png = tempPath("curves.png");
  const std::string svg = tempPath("curves.svg");
  const std::string filter = "simulate " + quoted(kExamples + "filter_chain/filter_chain.wfp");
  const CliRun run = runCli(filter + " --png " + quoted(png) + " --svg " + quoted(svg) +
                            " --png-size 640x480 --grid --y-range 1=-1.5:1.5 --y-range bqOut=-3:3");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(pngSize(readFile(png)), std::make_pair(640u, 480u));
  const std::string text = readFile(svg);
  // rfind from position 0 can only match at the start, so this checks that the text begins with
  // the XML declaration.
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("viewBox=\"0 0 640 480\""), std::string::npos);
  // The title is the untranslated text because runCli's default environment sets LC_ALL=C.
  EXPECT_NE(text.find("<title>シミュレーション結果</title>"), std::string::npos);
  // The fixed ranges are written as the strips' bounds.
  for (const char* bound : {">1.5</text>", ">-1.5</text>", ">3</text>", ">-3</text>"}) {
    EXPECT_NE(text.find(bound), std::string::npos) << bound;
  }

  // A second run overwrites the same SVG; with --spectrum the x axis is labelled in Hz from 0.
  const CliRun spectrum = runCli(filter + " --svg " + quoted(svg) + " --spectrum");
  ASSERT_EQ(spectrum.exitCode, 0) << spectrum.err;
  EXPECT_NE(readFile(svg).find(">0Hz</text>"), std::string::npos);
  std::filesystem::remove(png);
  std::filesystem::remove(svg);
}

// Each misuse must exit 2 with nothing on stdout; messages are matched by substring, so the
// wording around them may change.
TEST(CliCurves, MisusesAreRefusedWithAClearMessage) {
  struct Row {
    const char* what;
    std::string args;
    std::string errHas;
  };
  const std::string counter = "simulate " + quoted(kData + "counter.txt") + " --time 0.01";
  // The PNG path is checked after the loop: no refused run may create it, so the options are
  // checked before anything is written.
  const std::string png = " --png " + quoted(tempPath("never.png"));
  const Row rows[] = {
      {"a span without rows", counter + " --stats --from 0.02", "no recorded row lies in the time span asked for"},
      {"from after to", counter + " --stats --from 0.005 --to 0.001", "--from 0.005 lies after --to 0.001"},
      {"a time that is no number", counter + " --stats --from soon", "--from needs a time in seconds, not 'soon'"},
      {"a span without --stats", counter + " --to 0.5", "--from and --to go with --stats"},
      {"stats and CSV both on stdout", counter + " --stats --csv -", "cannot both write to stdout"},
      {"grid without a picture", counter + " --grid", "go with --png or --svg"},
      {"a range without bounds", counter + png + " --y-range 0", "--y-range needs GRAPH=LO:HI"},
      {"a range with a word", counter + png + " --y-range 0=a:1", "--y-range needs GRAPH=LO:HI"},
      {"a range upside down", counter + png + " --y-range 0=1:-1", "the lower bound must lie below the upper"},
      {"a range of no height", counter + png + " --y-range 0=1:1", "the lower bound must lie below the upper"},
      {"a strip that is not there", counter + png + " --y-range 3=0:1", "no strip '3' in the picture (strips: 0:n)"},
      {"a signal no strip shows", counter + png + " --y-range twice=0:1", "no strip 'twice'"},
      {"an SVG into a missing folder", counter + " --svg /nonexistent/x.svg", "the folder /nonexistent is not there"},
      {"one file for both pictures", counter + " --png a.png --svg a.png", "--png and --svg name the same file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CliRun run = runCli(row.args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(row.errHas), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(tempPath("never.png")));
}

}  // namespace
