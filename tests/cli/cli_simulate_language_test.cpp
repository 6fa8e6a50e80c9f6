// The run's messages in English: every way a simulation refuses to start or
// stops (settings, data files, Fin input, filter design, run-time faults),
// driven through orvexs-cli simulate under --lang en, gives the same exit
// status as in Japanese and not one Japanese character, with the file, line
// and step where the English sentence wants them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/language_support.h"
#include "cli_runner.h"

namespace orvex::cli::test {
namespace {

using orvex::test::hasJapanese;

// Inputs made for the run-failure messages.
const std::string kRun = std::string(ORVEX_TEST_DATA) + "/i18n/run/";
const std::string kSimulate = std::string(ORVEX_TEST_DATA) + "/cli/simulate/";

// Identical to kJapaneseEnvironment: the locale is C in both runs, so the English comes only from
// --lang en.
const std::string kEnglishEnvironment = "env -u LANGUAGE -u LC_MESSAGES LC_ALL=C XDG_CONFIG_HOME=" +
                                        quoted(tempPath("no_config"));

// For each failure, the Japanese run and the --lang en run must exit alike, and each must hold its
// own sentence with the same file, line or step.
TEST(CliSimulateLanguage, EveryRunFailureSpeaksEnglish) {
  struct Row {
    const char* name;
    std::string args;  // run from the test's data folder, so that paths stay short
    std::string japanese;
    std::string english;
  };
  const std::string counter = quoted(kSimulate + "counter.txt");
  // The first two rows and the short table pass full paths; the others are named relative to kRun.
  // Where a message spans two lines, both lines are matched as one text, so their order is checked
  // too.
  const Row rows[] = {
      {"a record time of 0", "simulate " + counter + " --time 0", "記録時間は0より大きくしてください（記録時間 0 秒）",
       "The recording time must be greater than 0 (recording time 0 s)"},
      {"beyond the memory budget", "simulate " + counter + " --time 10 --memory-budget 0.1",
       "記録には 0.16 MB のメモリが必要です（上限 0.1 MB）",
       "The recording needs 0.16 MB of memory (limit 0.1 MB). Raise the recording interval"},
      {"a remainder by 0", "simulate mod_zero.txt --time 0.005",
       "実行時エラー ＠0002 #10：剰余演算 % で0による除算が発生しました\nステップ 0 (t=0ms) で停止しました",
       "Run-time error @0002 #10: Division by 0 in the remainder operation %\nStopped at step 0 (t=0ms)"},
      {"an endless loop", "simulate endless.txt --time 0.005", "無限ループのおそれがあります",
       "possibly an endless loop"},
      {"a table file that is not there", "simulate missing_table.txt --time 0.005",
       "error q03：ファイル \"none.txt\" を開くことができません\nファイルデータアクセスにエラーが発生しました",
       "error q03: cannot open the file \"none.txt\"\nReading a data file failed"},
      {"a table file short of a line", "simulate " + quoted(kSimulate + "short_table.txt"),
       "short_coef.txt 読み出しエラー ＠2:", "short_coef.txt read error @2:"},
      {"an iir section of three numbers", "simulate iir_short.txt --time 0.005", "iir3.txt 読み出しエラー  n=3",
       "iir3.txt read error  n=3"},
      {"a Fin column out of range", "simulate fin_column.txt --time 0.005",
       "関数 Fin の列番号 5000 は0～1023の範囲で指定してください",
       "Fin column number 5000 is out of range: give 0 to 1023"},
      {"Fin from two files", "simulate fin_two_files.txt --time 0.005",
       "関数 Fin に異なるファイルを指定することはできません", "All calls of Fin must name the same file"},
      {"a Fin field that is no number", "simulate fin_bad.txt --time 0.005", "bad.csvの 2行目 2番目の数を読めません\n1,x",
       "bad.csv: cannot read number 2 on line 2\n1,x"},
      {"a Fin file that ends early", "simulate fin_short.txt --time 0.005",
       "ファイルデータが2行しかありません\nデータの追加または記録時間の短縮を検討してください",
       "The data file has only 2 lines\nAdd data or shorten the recording time"},
      {"a filter frequency left at 0", "simulate bq_unset.txt --time 0.005",
       "2次フィルタの固有周波数が未設定です\nerror: 2次フィルタの設定ができません",
       "The natural frequency of a second-order filter is not set\nerror: the second-order filter cannot be set up"},
  };
  // Both runs start in kRun, since most rows name their input without a folder.
  const std::string inData = "cd " + quoted(kRun) + " && ";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CliRun ja = runCli(row.args, inData + kJapaneseEnvironment);
    const CliRun en = runCli("--lang en " + row.args, inData + kEnglishEnvironment);
    // Every row is a failure, so an exit of 0 in Japanese fails the row.
    EXPECT_NE(ja.exitCode, 0);
    EXPECT_EQ(en.exitCode, ja.exitCode);
    EXPECT_NE(ja.err.find(row.japanese), std::string::npos) << ja.err;
    EXPECT_NE(en.err.find(row.english), std::string::npos) << en.err;
    // stdout is checked too, so any line printed before the failure must also be in English.
    EXPECT_FALSE(hasJapanese(en.out + en.err)) << en.out << en.err;
  }
}

// The CSV written in English must be byte for byte the one written in Japanese: its header and
// numbers do not depend on the language.
TEST(CliSimulateLanguage, SavedCurvesAreTheSameInEitherLanguage) {
  const std::string csv = tempPath("lang_curves.csv");
  const std::string args = "simulate " + quoted(kSimulate + "counter.txt") + " --time 0.003 --record twice,n --csv ";
  ASSERT_EQ(runCli(args + quoted(csv)).exitCode, 0);
  const std::string japanese = readFile(csv);
  ASSERT_FALSE(japanese.empty());
  // The same path is overwritten, then compared with the Japanese copy read before.
  const CliRun en = runCli("--lang en " + args + quoted(csv), kEnglishEnvironment);
  EXPECT_EQ(en.exitCode, 0) << en.err;
  EXPECT_EQ(readFile(csv), japanese);
  std::remove(csv.c_str());
}

}  // namespace
}  // namespace orvex::cli::test
