// The compile driver up to the end of the front end: page order and codes,
// default functions, include expansion, the main-procedure check and the
// abort line.
#include "compiler/compiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/text_file.h"
#include "compiler/builtins.h"

namespace orvex::compiler {
namespace {

namespace fs = std::filesystem;

// A std::string copy of the abort line, so it compares with message lines by ==. In the table
// below a message list ends with it exactly when the compile also sets showTokenView.
const std::string kAbort = kAbortLine;

// Builds an input with only a main sheet captioned main.txt, which is why every positioned error
// line below names main.txt; pages, device and project folder keep their defaults.
CompileInput mainOnly(const std::string& text) {
  CompileInput input;
  input.mainSheet = {"main.txt", text};
  return input;
}

// Keeps only the token texts, in table order, so a whole token table can be checked in one
// comparison.
std::vector<std::string> texts(const TokenTable& tokens) {
  std::vector<std::string> out;
  for (const Token& token : tokens) out.push_back(token.text);
  return out;
}

// True when any message starts with "*error_", or with "error " (the form the hexadecimal range
// error takes), or is the abort line; rfind at position 0 only tests the start of a line.
bool hasErrorLine(const CompileResult& result) {
  for (const std::string& line : result.messages) {
    if (line.rfind("*error_", 0) == 0 || line.rfind("error ", 0) == 0 || line == kAbort) return true;
  }
  return false;
}

// Each row must fail with a positive error count and no success, and must show the token view
// exactly when its last message is the abort line. The two rows without source end on error_001
// alone.
TEST(CompilerFront, MessagesOfSourcesThatStopEarly) {
  struct Row {
    const char* name;
    CompileInput input;
    std::vector<std::string> messages;
  };
  // The main sheet is empty, yet this input does not give error_001: the page's text counts as
  // source, and its proc gives error_005 instead.
  CompileInput onPage = mainOnly("");
  onPage.pageSheets = {{"sub.txt", "proc{ x = 1; }"}};
  // A proc on both sheets gives the duplicate error_006 first and then error_005 for the page, in
  // that order.
  CompileInput pageAndMain = mainOnly("proc{ y = 2; }");
  pageAndMain.pageSheets = {{"sub.txt", "proc{ x = 1; }"}};
  const Row rows[] = {
      {"empty main sheet", mainOnly(""), {"*error_001 ソースコードが未定義です。"}},
      {"comments only", mainOnly("// a\n   \n//b"), {"*error_001 ソースコードが未定義です。"}},
      {"two main procedures",
       mainOnly("proc{ x = 1; }\nproc{ y = 1; }"),
       {"*error_006 メインプロシジャ \"proc{ ... \"を検出しました", kAbort}},
      {"no main procedure", mainOnly("var x;"), {"*error_000 メインプロシジャ \"proc{ ... \" が見つかりません。", kAbort}},
      {"unclosed string",
       mainOnly("proc{\n  f = \"data.csv;\n}"),
       {"*error_004 main.txt の2行目: 文字列の解読ができません", kAbort}},
      {"lexical errors and no main procedure",
       mainOnly("x = 1 $ 2;"),
       {"*error_006 main.txt の1行目: 使えない文字  $  を検出しました。",
        "*error_000 メインプロシジャ \"proc{ ... \" が見つかりません。", kAbort}},
      {"hexadecimal out of range",
       mainOnly("proc{ x = 0x800000; }"),
       {"error 092:文字列  \"800000\"  は扱える16進数の範囲（0～0x7fffff）を超えています。", kAbort}},
      {"main procedure on an additional page",
       onPage,
       {"*error_005 メインプロシジャ \"proc{ ... \"がサブソースにあります", kAbort}},
      {"main procedures on a page and the main sheet",
       pageAndMain,
       {"*error_006 メインプロシジャ \"proc{ ... \"を検出しました",
        "*error_005 メインプロシジャ \"proc{ ... \"がサブソースにあります", kAbort}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CompileResult result = compile(row.input);
    EXPECT_EQ(result.messages, row.messages);
    EXPECT_GT(result.errorCount, 0);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.showTokenView, row.messages.back() == kAbort);
  }
}

// A source without errors leaves no line that hasErrorLine flags and shows no token view. The
// built-ins are registered in a fixed order, so lag1 sits at index 53, and token kinds are
// upper-case names such as VAR.
TEST(CompilerFront, ACleanFrontEndRegistersTheBuiltins) {
  CompileResult result = compile(mainOnly("var x;\nproc{\n  x = lag1(1, 0.5);\n}\n"));
  EXPECT_EQ(result.errorCount, 0);
  EXPECT_FALSE(hasErrorLine(result));
  EXPECT_FALSE(result.showTokenView);
  ASSERT_GE(result.symbols.count(), static_cast<std::size_t>(kBuiltinCount));
  EXPECT_EQ(result.symbols[53].name, "lag1");
  EXPECT_EQ(result.tokens[0].kind, "VAR");
  EXPECT_EQ(result.trace.front(), "var x;");
}

// Pages take codes counting down from the last, so with two pages second.txt is 1 and first.txt is
// 2, and the lexer reads them in that order before the main sheet. A line code is page code ×
// 65536 + line number.
TEST(CompilerFront, PagesAreScannedLastPageFirstBeforeTheMainSheet) {
  CompileInput input = mainOnly("proc{ c = 1; }");
  input.pageSheets = {{"first.txt", "var a;"}, {"second.txt", "\r\nvar b;\r\n"}};
  CompileResult result = compile(input);
  ASSERT_EQ(result.errorCount, 0) << ::testing::PrintToString(result.messages);
  EXPECT_EQ(texts(result.tokens), (std::vector<std::string>{"var", "b", ";", "var", "a", ";", "proc", "{", "c", "=",
                                                            "1", ";", "}"}));
  EXPECT_EQ(result.tokens[1].lineCode, 1 * 65536 + 2);  // second.txt is page code 1
  EXPECT_EQ(result.tokens[4].lineCode, 2 * 65536 + 1);  // first.txt is page code 2
  EXPECT_EQ(result.tokens[6].lineCode, 1);              // the main sheet is page code 0

  input.pageSheets[0].text = "var a;\n #";
  result = compile(input);
  EXPECT_EQ(result.messages.front(), "*error_006 first.txt の2行目: 使えない文字  #  を検出しました。");
}

// When device.userLimitAbs is set, the lexer puts source for abs and limit ahead of the main
// sheet. Their tokens carry line code 0, a line that no sheet line has, since sheet lines count
// from 1.
TEST(CompilerFront, DefaultFunctionsComeFirstWhenTheUnitLacksLimitAndAbs) {
  // The "$" stops the compile after the front end, so the table is the lexer's.
  CompileInput input = mainOnly("proc{ y = abs(x); $ }");
  input.device.userLimitAbs = true;
  CompileResult result = compile(input);
  ASSERT_TRUE(result.showTokenView);
  EXPECT_EQ(result.messages.front(), "*error_006 main.txt の1行目: 使えない文字  $  を検出しました。");
  EXPECT_EQ(result.tokens[0].text, "abs");
  EXPECT_EQ(result.tokens[0].kind, "IDENT");
  EXPECT_EQ(result.tokens[0].lineCode, 0);
  // Both functions return through an assignment to the name return.
  int returns = 0;
  // Stops one short of the end so tokens[i + 1] is always in range; each "return" found must be
  // followed by an assignment.
  for (std::size_t i = 0; i + 1 < result.tokens.count(); ++i) {
    if (result.tokens[i].text != "return") continue;
    ++returns;
    EXPECT_EQ(result.tokens[i + 1].kind, "ASSIGN");
  }
  EXPECT_EQ(returns, 2);
  // The trace lists the two inserted definitions first, abs before limit, each as a single line.
  ASSERT_GE(result.trace.size(), 2u);
  EXPECT_EQ(result.trace[0], "abs(x){if x<0{x=-x;}return= x;}");
  EXPECT_EQ(result.trace[1], "limit(min,max,x){if x>max{y=max;}elsif x<min{y=min;}else{y=x;}return= y;}");

  // With the flag cleared nothing is inserted: the token table starts at the sheet's proc and the
  // trace at the sheet's line.
  input.device.userLimitAbs = false;
  result = compile(input);
  EXPECT_EQ(result.tokens[0].kind, "PROC");
  EXPECT_EQ(result.trace[0], "proc{ y = abs(x); $ }");
}

// kMaxLineNumber newlines after the first line put proc{} past the limit. A line code keeps its
// line number below 65536, so the front end refuses the source with error_007 and the abort line.
TEST(CompilerFront, TooManyLinesForALineCodeAreRefused) {
  std::string text = "var a;" + std::string(static_cast<std::size_t>(kMaxLineNumber), '\n') + "proc{}";
  CompileResult result = compile(mainOnly(text));
  ASSERT_FALSE(result.messages.empty());
  EXPECT_EQ(result.messages.front(), "*error_007 main.txt の65535行目: 行数が65535行を超えました。");
  EXPECT_EQ(result.messages.back(), kAbort);
}

// Splits on "\n" and drops a trailing "\r". Empty text gives no lines, a final newline adds no
// empty line, and leading empty lines are kept so that later line numbers stay right.
TEST(CompilerFront, SourceLinesSplitAtNewline) {
  EXPECT_EQ(sourceLines(""), std::vector<std::string>{});
  EXPECT_EQ(sourceLines("a"), std::vector<std::string>{"a"});
  EXPECT_EQ(sourceLines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sourceLines("\n\nc"), (std::vector<std::string>{"", "", "c"}));
}

// Each test gets its own folder under the temporary directory, named by process id and test name,
// so concurrent runs and neighbouring tests do not see each other's files. TearDown removes the
// folder and its contents.
class IncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("orvex_include_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void writeSource(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(base::writeTextLines((folder_ / name).string(), lines));
  }
  // The project folder ends with "/" because include names are joined to it as they stand. path()
  // mirrors this, so the expected messages hold the exact string the compiler builds.
  CompileInput input(const std::string& mainText) {
    CompileInput in = mainOnly(mainText);
    in.projectFolder = folder_.string() + "/";
    return in;
  }
  std::string path(const std::string& name) const { return folder_.string() + "/" + name; }

  fs::path folder_;
};

TEST_F(IncludeTest, TheFileTakesThePlaceOfTheIncludeStatement) {
  writeSource("lib.txt", {"var x;", "var 表示;"});
  writeSource("more.txt", {"var z;"});
  CompileResult result =
      compile(input("include \"lib.txt\";\ninclude \"more.txt\";\nproc{ x = 1; }"));
  // "表示" is not a name: the error names the included file and its line.
  EXPECT_EQ(result.messages.front(),
            "*error_006 参照ファイル " + path("lib.txt") + " の2行目: 使えない文字  表  を検出しました。");
  EXPECT_EQ(texts(result.tokens), (std::vector<std::string>{"var", "x", ";", "var", ";", "var", "z", ";", "proc",
                                                            "{", "x", "=", "1", ";", "}"}));
  EXPECT_EQ(result.includeList, (std::vector<std::string>{path("lib.txt"), path("more.txt")}));
  EXPECT_EQ(result.tokens[0].lineCode, 1 * 65536 + 1);  // first include: page code N + 1 with N = 0
  EXPECT_EQ(result.tokens[5].lineCode, 2 * 65536 + 1);
}

// With one page (N = 1), the page has code 1, so the file it includes takes code 2.
TEST_F(IncludeTest, IncludedFilesNumberAfterThePages) {
  writeSource("lib.txt", {"var x;"});
  CompileInput in = input("proc{ x = 1; }");
  in.pageSheets = {{"decl.txt", "include \"lib.txt\";"}};
  CompileResult result = compile(in);
  ASSERT_EQ(result.errorCount, 0) << ::testing::PrintToString(result.messages);
  EXPECT_EQ(result.tokens[0].text, "var");
  EXPECT_EQ(result.tokens[0].lineCode, 2 * 65536 + 1);
}

// Only includes written in a sheet are expanded. The nested one stays as an INCLUDE token and a
// STRING token holding the name without quotes, and only lib.txt enters includeList.
TEST_F(IncludeTest, AnIncludeInsideAnIncludedFileStaysAsItIs) {
  writeSource("lib.txt", {"include \"other.txt\";", "var x;"});
  CompileResult result = compile(input("include \"lib.txt\";\nproc{ x = 1; }"));
  ASSERT_EQ(result.includeList.size(), 1u);
  EXPECT_EQ(result.tokens[0].kind, "INCLUDE");
  EXPECT_EQ(result.tokens[1].kind, "STRING");
  EXPECT_EQ(result.tokens[1].text, "other.txt");
}

// The last include has no ";", so only the include and string tokens are replaced, and nothing
// past the end of the table is touched.
TEST_F(IncludeTest, AnIncludeAtTheEndOfTheTableReplacesOnlyWhatIsThere) {
  writeSource("lib.txt", {"proc{ x = 1; }"});
  CompileResult result = compile(input("var x;\ninclude \"lib.txt\""));
  EXPECT_EQ(result.errorCount, 0) << ::testing::PrintToString(result.messages);
  EXPECT_EQ(texts(result.tokens),
            (std::vector<std::string>{"var", "x", ";", "proc", "{", "x", "=", "1", ";", "}"}));
}

// Every row ends with exactly one error, no abort line and no token view. A name equal to the main
// sheet's or an open page's caption is refused by that name; other failures cite the full path.
TEST_F(IncludeTest, FailuresEndTheCompileWithoutTheAbortLine) {
  writeSource("other.txt", {"var y;"});
  std::ofstream(path("bad.txt"), std::ios::binary) << "var x;\r\nvar \x85\x40;\r\n";
  struct Row {
    const char* name;
    std::string mainText;
    std::vector<std::string> messages;
  };
  const Row rows[] = {
      {"the main sheet itself",
       "include \"main.txt\";\nproc{}",
       {"*error_004 参照ファイル main.txt は既に表示されています"}},
      {"an open page", "include \"page.txt\";\nproc{}", {"*error_004 参照ファイル page.txt は既に表示されています"}},
      {"a missing file",
       "include \"none.txt\";\nproc{}",
       {"*error_002 ファイル " + path("none.txt") + " を開くことができません"}},
      {"an empty name",
       "include \"\";\nproc{}",
       {"*error_002 ファイル " + path("") + " を開くことができません"}},  // the folder itself
      {"a file that is not Shift-JIS",
       "include \"bad.txt\";\nproc{}",
       {"*error_002 ファイル " + path("bad.txt") + " を開くことができません",
        "    " + path("bad.txt") + " line 2: bytes 0x85 0x40 are not CP932 (Shift-JIS) text"}},
      {"a failure after a good include",
       "include \"other.txt\";\ninclude \"none.txt\";\nproc{}",
       {"*error_002 ファイル " + path("none.txt") + " を開くことができません"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CompileInput in = input(row.mainText);
    // Every row runs with an empty open page named page.txt, which the open-page row includes.
    in.pageSheets = {{"page.txt", ""}};
    CompileResult result = compile(in);
    EXPECT_EQ(result.messages, row.messages);
    EXPECT_EQ(result.errorCount, 1);
    EXPECT_FALSE(result.showTokenView);
  }
}

// A proc found only in an included file passes the main-procedure check, unlike a proc on a page,
// which gives error_005.
TEST_F(IncludeTest, AMainProcedureInAnIncludedFileIsFine) {
  writeSource("prog.txt", {"proc{", "  x = 1;", "}"});
  CompileResult result = compile(input("var x;\ninclude \"prog.txt\";"));
  EXPECT_EQ(result.errorCount, 0) << ::testing::PrintToString(result.messages);
  EXPECT_FALSE(hasErrorLine(result));
}

}  // namespace
}  // namespace orvex::compiler
