// The compile command from code generation to the resource report.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/compiler.h"
#include "generate_fixture.h"
#include "compiler/listing.h"

namespace orvex::compiler {
namespace {

using testing::compileSource;

// True when the exact line is among the lines.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CompilerBack, SuccessWritesReportAndWords) {
  const CompileResult r = compileSource("var a = 1.5;\nproc{\n  y = a + 2;\n}\n");
  EXPECT_TRUE(r.succeeded);
  EXPECT_EQ(r.ExecCodeText, "v001cFFF#00s002\\");
  // Each text word maps to one 16-bit word: v001 to 0x0001, cFFF to 0x4FFF, #00 to 0xE000, s002 to
  // 0x6002, and the end mark to 0xFFFF. The report counts 4 code words, so the end mark is not
  // counted.
  EXPECT_EQ(r.CodeWords, (std::vector<uint16_t>{0x0001, 0x4FFF, 0xE000, 0x6002, 0xFFFF}));
  const std::vector<std::string> expected = {
      "<< リソースの報告 >>",
      "信号　　　 =   3/4096 ( 0.1 % )",
      "内部変数　 =   1/4096 ( 0.0 % )",
      "パラメータ =   1/4096 ( 0.0 % )",
      "実行コード =   4/8192 ( 0.0 % )",
      "◆実行コードを生成しました",
  };
  EXPECT_EQ(r.messages, expected);
  // the trace holds the initial values, the code text and the word listing
  EXPECT_TRUE(contains(r.trace, "v001=1.5"));
  EXPECT_TRUE(contains(r.trace, "v001cFFF#00s002\\"));
  // The listing line gives the address and, after each word, the source text it came from.
  EXPECT_TRUE(contains(r.trace, "0000   v001a cFFF2 #000+ s002y"));
}

TEST(CompilerBack, ParametersNewToTheProjectGetOneNoticeLine) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> known;  // the project's "@" lines
    std::vector<std::string> notices;
  };
  // Kp and pvv are read without being declared or assigned, so both are parameters. sp, pv and y
  // are assigned, so they are not.
  const char* typo = "var sp;\nvar pv;\nproc{\n  sp = 1;\n  y = Kp * (sp - pvv);\n  pv = y;\n}\n";
  const std::vector<Case> cases = {
      {"a typo beside a known parameter", typo, {"Kp"}, {"◇新しいパラメータ: pvv = 0"}},
      {"every parameter known", typo, {"Kp", "pvv"}, {}},
      {"a project without lines: all are new", typo, {}, {"◇新しいパラメータ: Kp = 0, pvv = 0"}},
      // assigned names, named constants and literals are no parameters
      {"no parameters", "k = 2;\nproc{\n  y = k * 3;\n  z = y;\n}\n", {}, {}},
      {"a failed compile says nothing more", "proc{\n  y = Kp * ;\n}\n", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompileInput in = testing::inputFor(c.source);
    in.knownParameters = c.known;
    const CompileResult r = compile(in);
    // Only parameters absent from knownParameters are listed, all on one line as "name = 0" joined
    // by ", ". An empty list makes every parameter new, and a failed compile lists none.
    EXPECT_EQ(r.noticeLines, c.notices);
    // the message lines stay exactly those of the compile without a project
    EXPECT_EQ(r.messages, compileSource(c.source).messages);
  }
}

TEST(CompilerBack, CodeErrorsEndWithTheSummary) {
  const CompileResult r = compileSource("proc{\n  sin(1);\n}\n");
  EXPECT_FALSE(r.succeeded);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0], "*error_449 main.txt の3行目: 信号がありません。");
  EXPECT_EQ(r.messages[1], "1個のエラーがあります");
  // A failed compile converts nothing. The trace ends with the summary followed by the code text
  // generated so far.
  EXPECT_TRUE(r.CodeWords.empty());
  ASSERT_GE(r.trace.size(), 2u);
  EXPECT_EQ(r.trace[r.trace.size() - 2], "1個のエラーがあります");
  EXPECT_EQ(r.trace.back(), "cFFF#17\\");
}

TEST(CompilerBack, TooShortCodeCannotRun) {
  // Bin() alone generates code too short to run, so the compile fails with one notice.
  const CompileResult r = compileSource("var y;\nproc{ Bin(); }");
  EXPECT_FALSE(r.succeeded);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0], "　　実行できません　( k=1 )　　");
}

TEST(CompilerBack, OverLimitStopsBeforeConverting) {
  // delay(x, 4095) takes 4096 internal cells: the counter reaches 4097
  const CompileResult r = compileSource("var x;\nproc{ y = delay(x, 4095); }");
  // The internal-cell counter passes its 4096 limit, so the compile stops before converting,
  // leaves CodeWords empty, and ends with the abort message.
  EXPECT_FALSE(r.succeeded);
  EXPECT_TRUE(r.CodeWords.empty());
  EXPECT_TRUE(contains(r.messages, "内部変数　 =4097/4096 ( 100.0 % )"));
  EXPECT_EQ(r.messages.back(), "◆リソースの消費が制限を越えたので、中断します");
}

// y = -a*-a*...*-a with k factors gives 4k words from 3k + 4 tokens.
std::string negatedProduct(int k) {
  // Each -a is cFFF v001 #01 (3 words) and each * adds one more. With the store, k factors give 3k
  // + (k-1) + 1 = 4k words.
  std::string expr = "-a";
  for (int i = 1; i < k; ++i) expr += "*-a";
  return "var a;\nproc{ y = " + expr + "; }";
}

TEST(CompilerBack, CodeOfExactly8192WordsIsOverTheLimit) {
  // 8192 words: the end mark would not fit
  const CompileResult r = compileSource(negatedProduct(2047));
  // 2047 factors give 8188 words, plus the end mark gives 8189 converted words. 2048 factors give
  // 8192 words, where the end mark would make 8193.
  ASSERT_EQ(r.codeWordCounter, 8188);
  EXPECT_TRUE(r.succeeded);
  EXPECT_EQ(r.CodeWords.size(), 8189u);
  const CompileResult over = compileSource(negatedProduct(2048));
  EXPECT_EQ(over.codeWordCounter, 8192);
  EXPECT_FALSE(over.succeeded);
  EXPECT_TRUE(contains(over.messages, "実行コード =8192/8192 ( 100.0 % )"));
  EXPECT_TRUE(over.CodeWords.empty());
}

TEST(CompilerBack, DeviceFeatureNoticeForOldUnits) {
  const CompileResult old = compileSource("array t[2];\nproc{ t[0] = 1; }", device::deviceInfoForRevision(10));
  EXPECT_FALSE(old.succeeded);
  ASSERT_FALSE(old.messages.empty());
  EXPECT_EQ(old.messages[0], "*error_806 main.txt の2行目:  \"proc\"  接続されている機種は配列処理に対応していません。");
  ASSERT_EQ(old.notices.size(), 1u);
  // rfind with position 0 returning 0 means the notice starts with the given text.
  EXPECT_EQ(old.notices[0].rfind("たいへん申訳ありませんが、ご使用中のOrvex-1は配列処理に対応しておりません。", 0), 0u);

  for (int revision : {2, 5, 8, 11, 18, 40}) {
    SCOPED_TRACE(revision);
    // These revisions and the default device with no unit all accept array code, and only revision
    // 10 refuses it.
    EXPECT_TRUE(compileSource("array t[2];\nproc{ t[0] = 1; }", device::deviceInfoForRevision(revision)).succeeded);
  }
  EXPECT_TRUE(compileSource("array t[2];\nproc{ t[0] = 1; }").succeeded);  // no unit: nothing checked
}

TEST(CompilerBack, SymbolListing) {
  const CompileResult r = compileSource("var a;\nproc{ y = a + k; }");
  const auto lines = symbolListing(r.symbols);
  // 78 built-in entries come first, then user symbols in order of appearance: a (v001), y (v002),
  // and the undeclared k as parameter c000, listed as CONST.
  ASSERT_EQ(lines.size(), 81u);
  EXPECT_EQ(lines[0], "  0 FUNC  #00   +");
  EXPECT_EQ(lines[57], " 57 FUNC  #39   pid");
  EXPECT_EQ(lines[78], " 78 VAR   v001  a");
  EXPECT_EQ(lines[79], " 79 VAR   v002  y");
  EXPECT_EQ(lines[80], " 80 CONST c000  k");
  Symbol local{SymbolKind::Var, "t", "g001", 3, 0, 0};
  // A symbol with a nonzero scope shows it in parentheses before its name, here (3)t.
  EXPECT_EQ(symbolListingLine(100, local), "100 VAR   g001 (3)t");
  Symbol file{SymbolKind::String, "f", "\"coefficients.txt\"", 0, 0, 0};
  EXPECT_EQ(symbolListingLine(101, file), "101 STRING\"coefficients.txt\" f");
}

}  // namespace
}  // namespace orvex::compiler
