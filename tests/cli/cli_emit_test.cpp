// orvexs-cli compile --emit code|words|symbols|trace and --revision, run as a
// user runs them over small sources in tests/data/cli.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"

namespace {

using orvex::cli::test::CliRun;
using orvex::cli::test::runCli;

// Inputs of the compile tests; ORVEX_TEST_DATA is set at build time.
const std::string kData = std::string(ORVEX_TEST_DATA) + "/cli/";

// Builds the command head for a source in that folder, so each row only appends its options.
std::string source(const char* name) { return "compile " + orvex::cli::test::quoted(kData + name); }

TEST(CliEmit, Listings) {
  struct Row {
    const char* name;
    std::string args;
    int exitCode;
    std::string out;
  };
  // Exit 1 marks a compile that stops (an error, or a resource over its limit), and 2 a listing
  // the program could not write: the shell's >/dev/full makes every stdout write fail. Both leave
  // stdout empty. --revision 25 gives a different code listing from the default for the same
  // source.
  const Row rows[] = {
      {"code", source("emit_branch.txt") + " --emit code", 0, "v001@003cFFFs002%002cFFEs002\\\n"},
      {"code for a unit that pads branches", source("emit_branch.txt") + " --emit code --revision 25", 0,
       "v001@004sFFFcFFFs002%003sFFFcFFEs002\\\n"},
      {"words", source("emit_branch.txt") + " --emit words", 0, "0001\nA003\n4FFF\n6002\nC002\n4FFE\n6002\nFFFF\n"},
      {"symbols", source("emit_branch.txt") + " --emit=symbols", 0, ""},
      {"no code after an error", source("emit_array.txt") + " --emit code --revision 10", 1, ""},
      {"no words over a limit", source("emit_over.txt") + " --emit words", 1, ""},
      {"a listing that cannot be written is a failure", source("emit_branch.txt") + " --emit words >/dev/full", 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CliRun run = runCli(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    // The symbol table is long, so only fragments are looked for, and the row's out field goes
    // unused.
    if (std::string(row.name) == "symbols") {
      EXPECT_NE(run.out.find("  0 FUNC  #00   +\n"), std::string::npos);
      EXPECT_NE(run.out.find(" 78 VAR   v001  a\n 79 VAR   v002  y\n 80 DIGIT cFFF  1\n 81 DIGIT cFFE  2\n"),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.out, row.out);
    }
  }
}

TEST(CliEmit, TraceHoldsTheCodeAndItsWordListing) {
  const CliRun run = runCli(source("emit_branch.txt") + " --emit trace");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("v001@003cFFFs002%002cFFEs002\\\n0000   v001a @003\n0002   cFFF1 s002y %002 cFFE2 s002y\n"),
            std::string::npos)
      << run.out;
  // The progress notice goes to stderr, which keeps stdout to the listing.
  EXPECT_NE(run.err.find("◆実行コードを生成しました"), std::string::npos);
}

TEST(CliEmit, OldUnitNoticeAndOverLimitGoToStderr) {
  // --revision 10 refuses emit_array.txt: the error report lands on stdout and a notice on stderr,
  // and both are checked.
  const CliRun old = runCli(source("emit_array.txt") + " --revision 10");
  EXPECT_EQ(old.exitCode, 1);
  EXPECT_NE(old.out.find("*error_806 emit_array.txt の2行目:  \"proc\"  接続されている機種は配列処理に対応していません。"),
            std::string::npos)
      << old.out;
  EXPECT_NE(old.out.find("1個のエラーがあります"), std::string::npos);
  EXPECT_NE(old.err.find("orvexs-cli: たいへん申訳ありませんが、ご使用中のOrvex-1は配列処理に対応しておりません。"),
            std::string::npos)
      << old.err;

  const CliRun over = runCli(source("emit_over.txt"));
  EXPECT_EQ(over.exitCode, 1);
  // 4097 of 4096 internal variables: one over the limit is enough to stop the compile with exit 1.
  EXPECT_NE(over.out.find("内部変数　 =4097/4096 ( 100.0 % )\n"), std::string::npos) << over.out;
  EXPECT_NE(over.out.find("◆リソースの消費が制限を越えたので、中断します\n"),
            std::string::npos)
      << over.out;
}

}  // namespace
