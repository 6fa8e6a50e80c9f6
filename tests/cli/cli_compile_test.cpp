// orvexs-cli run end to end, as a user runs it, over small CP932 sources
// with CR LF line ends in tests/data/cli.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cli_runner.h"

namespace {

using orvex::cli::test::CliRun;
using orvex::cli::test::quoted;
using orvex::cli::test::runCli;

// Data paths are joined onto the ORVEX_TEST_DATA macro with "/".
const std::string kData = std::string(ORVEX_TEST_DATA) + "/cli/";
// Closing line of runs that stop on errors; rows append it to their expected stdout.
const std::string kAbort = "/*個の*/エラーを検出しました。処理を中断します。\n";

// When out is set, stdout must equal it exactly; errHas is matched as a substring of stderr.
struct Row {
  const char* name;
  std::string args;
  int exitCode;
  std::optional<std::string> out;  // none: a clean compile, whose report is the code generator's
  std::string errHas;              // a part of stderr ("" for an empty stderr)
};

// Only the presence of "*error_" anywhere in the output is tested.
bool hasErrorLine(const std::string& out) { return out.find("*error_") != std::string::npos; }

TEST(CliCompile, MessagesAndExitCodes) {
  // In these rows exit 0 is a finished compile, 1 a source with errors reported on stdout, and 2 a
  // usage fault or unreadable input, reported on stderr with an empty stdout. A clean run can
  // still print notes on stderr, as for pages listed twice.
  const Row rows[] = {
      {"lexical errors in a single source",
       "compile " + quoted(kData + "lexical.txt"),
       1,
       "*error_006 lexical.txt の4行目: 使えない文字  表  を検出しました。\n"
       "*error_004 lexical.txt の5行目: 文字列の解読ができません\n"
       "*error_005 lexical.txt の6行目: 文字 \".\" の解読ができません\n" +
           kAbort,
       ""},
      {"a clean project with pages and an include", "compile " + quoted(kData + "demo.wfp"), 0, std::nullopt, ""},
      {"two main procedures",
       "compile " + quoted(kData + "twoproc.txt"),
       1,
       "*error_006 メインプロシジャ \"proc{ ... \"を検出しました\n" + kAbort,
       ""},
      {"an include of an open page",
       "compile " + quoted(kData + "openinc.wfp"),
       1,
       "*error_004 参照ファイル decl.txt は既に表示されています\n",
       ""},
      {"the main procedure on a page",
       "compile " + quoted(kData + "subproc.wfp"),
       1,
       "*error_005 メインプロシジャ \"proc{ ... \"がサブソースにあります\n" + kAbort,
       ""},
      {"pages listed twice are left out with a note",
       "compile " + quoted(kData + "dup.wfp"),
       0,
       std::nullopt,
       "decl.txt: 既に同じ名前のファイルが表示されています"},
      {"a page that is not there", "compile " + quoted(kData + "missing.wfp"), 2, "", "gone.txt を読めません"},
      {"CR-only line ends, and a page line without a name",
       "compile " + quoted(kData + "crpages.wfp"),
       0,
       std::nullopt,
       "a page line \"$\" without a file name is left out"},
      {"a source that is not Shift-JIS",
       "compile " + quoted(kData + "notsjis.txt"),
       2,
       "",
       "notsjis.txt line 3: bytes 0x85 0x40 are not CP932"},
      {"a missing project", "compile " + quoted(kData + "none.wfp"), 2, "", "none.wfp"},
      {"a folder", "compile " + quoted(kData), 2, "", "folder"},
      {"no input", "compile", 2, "", "compile needs an INPUT"},
      {"two inputs", "compile a.txt b.txt", 2, "", "only one INPUT"},
      {"an empty input before a real one", "compile '' " + quoted(kData + "demo.wfp"), 2, "", "an empty argument cannot be the INPUT"},
      {"an empty input after a real one", "compile " + quoted(kData + "demo.wfp") + " ''", 2, "", "an empty argument cannot be the INPUT"},
      {"no command", "", 2, "", "usage:"},
      {"no command: the usage of both commands", "", 2, "", "usage: orvexs-cli simulate INPUT"},
      {"an option of the other command", "compile x.txt --emit=code --log", 2, "", "unknown option '--log'"},
      {"an unknown command", "run x.wfp", 2, "", "unknown command 'run'"},
      {"an unknown option", "compile x.txt --fast", 2, "", "unknown option '--fast'"},
      {"an unknown listing", "compile x.txt --emit bytes", 2, "", "unknown listing 'bytes'"},
      {"the code listing", "compile " + quoted(kData + "demo.wfp") + " --emit code", 0, "v002v001#00s003\\\n",
       "◆実行コードを生成しました"},
      {"a bad revision", "compile x.txt --revision 1.5", 2, "", "--revision needs a whole number"},
      {"a revision without a value", "compile x.txt --revision", 2, "", "--revision needs a value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CliRun run = runCli(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode);
    if (row.out) {
      EXPECT_EQ(run.out, *row.out);
    } else {
      // The content of a clean run's stdout is not fixed here, so only the absence of error lines
      // is checked.
      EXPECT_FALSE(hasErrorLine(run.out)) << run.out;
    }
    // An empty errHas demands stderr be exactly empty.
    if (row.errHas.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(row.errHas), std::string::npos) << run.err;
    }
  }
}

TEST(CliCompile, TokenListingShowsPageCodesAndTheExpandedInclude) {
  // The second column is the page code, 0 for the main source, and the third follows the source
  // line. Tokens of the expanded include come first.
  CliRun run = runCli("compile " + quoted(kData + "demo.wfp") + " --emit tokens");
  EXPECT_EQ(run.exitCode, 0);
  // Here stderr, not stdout, is searched for error lines, since stdout holds the listing.
  EXPECT_FALSE(hasErrorLine(run.err)) << run.err;
  // lib.txt (page code 1) holds the include of const.txt (code 3); decl.txt is code 2.
  EXPECT_EQ(run.out,
            "  0 3 1   VAR      var\n"
            "  1 3 1   IDENT    k\n"
            "  2 3 1   ASSIGN   =\n"
            "  3 3 1   DIGIT    16\n"
            "  4 3 1   SEMICLN  ;\n"
            "  5 2 1   VAR      var\n"
            "  6 2 1   IDENT    x\n"
            "  7 2 1   SEMICLN  ;\n"
            "  8 2 2   VAR      var\n"
            "  9 2 2   IDENT    y\n"
            " 10 2 2   SEMICLN  ;\n"
            " 11 0 2   PROC     proc\n"
            " 12 0 2   BEGIN    {\n"
            " 13 0 3   IDENT    y\n"
            " 14 0 3   ASSIGN   =\n"
            " 15 0 3   IDENT    x\n"
            " 16 0 3   PLUS     +\n"
            " 17 0 3   IDENT    k\n"
            " 18 0 3   SEMICLN  ;\n"
            " 19 0 4   END      }\n");
}

TEST(CliCompile, TraceAndMessagesSplitBetweenStdoutAndStderr) {
  // "--emit=trace" is accepted with "=" and echoes the source with LF ends on stdout. Error lines
  // then move to stderr instead of stdout as in the plain compile.
  CliRun run = runCli("compile " + quoted(kData + "lexical.txt") + " --emit=trace");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "var x;\n"
            "proc{\n"
            "  x = 表 + 1;\n"
            "  s = \"ソ表;\n"
            "  y = 1.2.3;\n"
            "}\n");
  EXPECT_NE(run.err.find("*error_006 lexical.txt の4行目"), std::string::npos) << run.err;
}

TEST(CliCompile, WarnPrintsTheNoticesOnStderrOnly) {
  // A project whose source mistypes pv as pvv: the project knows Kp only.
  const std::string project = orvex::cli::test::tempPath("warn.wfp");
  const std::string source = orvex::cli::test::tempPath("warn.txt");
  {
    std::ofstream(project, std::ios::binary) << "#dtMsec=1\r\n@Kp=2.0,0.0,10.0\r\n";
    std::ofstream(source, std::ios::binary) << "var sp;\r\nvar pv;\r\nadd(s, x){ s = s + x; return s; }\r\n"
                                               "proc{\r\n sp = 1;\r\n y = Kp * (sp - pvv);\r\n"
                                               " pv = add(pv, y);\r\n}\r\n";
  }
  const CliRun plain = runCli("compile " + quoted(project));
  const CliRun warned = runCli("compile " + quoted(project) + " --warn");
  // Both runs finish before the files are removed, and the checks come after.
  std::filesystem::remove(project);
  std::filesystem::remove(source);
  EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
  EXPECT_EQ(warned.exitCode, 0);
  // --warn changes only stderr; stdout matches the plain run.
  EXPECT_EQ(warned.out, plain.out);
  EXPECT_EQ(plain.err, "");
  // the page caption carries the temporary name's prefix
  const std::string caption = orvex::cli::test::tempPath("warn.txt").substr(project.rfind('/') + 1);
  // Two notices are expected: one at the call pv = add(pv, y), and one for pvv = 0, a name the
  // project does not list.
  EXPECT_EQ(warned.err, "◇" + caption +
                            " の7行目: ユーザ関数 add は引数 s に代入するため、呼び出し元の pv に書き込みます\n"
                            "◇新しいパラメータ: pvv = 0\n");
}

TEST(CliCompile, ARevisionWithoutLimitAndAbsBlocksAddsTheDefaultFunctions) {
  // The listing is checked, not the exit code: expanding user functions is another pass's work.
  CliRun old = runCli("compile " + quoted(kData + "limits.txt") + " --revision 12 --emit trace");
  // rfind with position 0 is a starts-with test. Revision 12 must begin with the default abs and
  // limit definitions.
  EXPECT_EQ(old.out.rfind("abs(x){if x<0{x=-x;}return= x;}\nlimit(min,max,x)", 0), 0u) << old.out;

  CliRun recent = runCli("compile " + quoted(kData + "limits.txt") + " --revision 40 --emit trace");
  EXPECT_EQ(recent.exitCode, 0) << recent.err;
  // Revision 40 starts directly with the source's own first line and adds no defaults.
  EXPECT_EQ(recent.out.rfind("var x;\n", 0), 0u) << recent.out;
}

}  // namespace
