// Declarations before proc: signals with initial values, named constants,
// arrays, aliases and every declaration error.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/symbol_table.h"
#include "device/device_info.h"
#include "generate_fixture.h"

namespace orvex::compiler {
namespace {

using testing::errorLines;
using testing::generateSource;

// Linear search that returns the first symbol with that name, or nullptr. The pointer points into
// r.symbols and is valid only as long as r lives.
const Symbol* symbolNamed(const CompileResult& r, const std::string& name) {
  for (const Symbol& s : r.symbols) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// The repeated "var a" adds no second symbol and takes no code, so b, c and d get v002 to v004.
// Only signals with an initial value enter InitList, written as code=value, with hexadecimal 0x10
// written as 16.
TEST(Declarations, SignalsAndInitialValues) {
  const CompileResult r = generateSource("var a; var a; var b = -2; var c = 1.5; var d = 0x10; proc{ y = a; }");
  EXPECT_EQ(r.errorCount, 0);
  EXPECT_EQ(std::count_if(r.symbols.begin(), r.symbols.end(), [](const Symbol& s) { return s.name == "a"; }), 1);
  EXPECT_EQ(symbolNamed(r, "a")->code, "v001");
  EXPECT_EQ(r.InitList, (std::vector<std::string>{"v002=-2", "v003=1.5", "v004=16"}));
}

// A string constant becomes a String symbol whose code is the text with its quotes.
TEST(Declarations, StringConstantIsAQuotedCode) {
  const CompileResult r = generateSource("f = \"table.csv\"; proc{ y = 1; }");
  ASSERT_NE(symbolNamed(r, "f"), nullptr);
  EXPECT_EQ(symbolNamed(r, "f")->kind, SymbolKind::String);
  EXPECT_EQ(symbolNamed(r, "f")->code, "\"table.csv\"");
}

// Codes run in declaration order and an array takes one code per element: a is v001, t covers v002
// to v005, u takes v006 and v007, so b is v008. arraySize answers -1 for a name that is not an
// array.
TEST(Declarations, ArraysTakeConsecutiveSignals) {
  const CompileResult r = generateSource("var a; array t[4]; array u[2]; var b; proc{ y = b; }");
  EXPECT_EQ(r.errorCount, 0);
  EXPECT_EQ(symbolNamed(r, "t")->code, "v002");
  EXPECT_EQ(symbolNamed(r, "u")->code, "v006");
  EXPECT_EQ(symbolNamed(r, "b")->code, "v008");
  EXPECT_EQ(r.ArraySizeList, ",t,4,u,2,");
  // SymbolTable takes a non-const result, hence the const_cast.
  SymbolTable table(const_cast<CompileResult&>(r));
  EXPECT_EQ(table.arraySize("t"), 4);
  EXPECT_EQ(table.arraySize("u"), 2);
  EXPECT_EQ(table.arraySize("v"), -1);
}

// An alias list names elements in order, and an empty entry skips one. A range given a name ending
// in a number counts on from it (s7, s8, s9 for t[1] to t[3]), and a name without digits gets the
// index appended (x0, x1). An alias takes the array's code plus its index: t is v001, so c at t[2]
// is v003 and s9 at t[3] is v004.
TEST(Declarations, AliasesWriteTheirElementLines) {
  const CompileResult r = generateSource("array t[4]; alias t = a, , c; alias t[1-3] = s7; proc{ y = a + c + s9; }");
  EXPECT_EQ(r.errorCount, 0);
  EXPECT_EQ(r.messages, (std::vector<std::string>{"t[0]=a", "t[2]=c", "t[1]=s7", "t[2]=s8", "t[3]=s9"}));
  EXPECT_EQ(symbolNamed(r, "a")->code, "v001");
  EXPECT_EQ(symbolNamed(r, "c")->code, "v003");
  EXPECT_EQ(symbolNamed(r, "s9")->code, "v004");
  EXPECT_EQ(symbolNamed(r, "s9")->kind, SymbolKind::Var);
  const CompileResult named = generateSource("array t[3]; alias t[0-1] = x; proc{ y = x0 + x1; }");
  EXPECT_EQ(named.errorCount, 0);
  EXPECT_EQ(symbolNamed(named, "x1")->code, "v002");
}

TEST(Declarations, GlobalSignalsAreOpenedToInlinedBodies) {
  const CompileInput in = testing::inputFor("var g;\nproc{ y = { g = 2; return g; }; }");
  CompileResult r;
  testing::lexInto(r, in);
  // Tokens from index 7, the inner "{", up to that block's closing "}" get scope 2, marking them
  // as an inlined body before generate runs. g inside that body still reaches the global v001.
  for (std::size_t i = 7; i < r.tokens.count() - 2; ++i) r.tokens[i].scope = 2;
  generate(r, in);
  EXPECT_EQ(r.errorCount, 0);
  // g is stored with "s" into the global signal, not into a local
  EXPECT_EQ(r.ExecCodeText, "cFFFs001v001s002\\");
  EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), ",g,"), r.trace.end());
}

struct ErrorCase {
  const char* name;
  const char* source;
  std::vector<std::string> errors;
};

// Each source must produce exactly its listed error lines, and errorCount must equal their number,
// so one fault yields one line. A missing semicolon is reported on the line of the token that
// follows it.
TEST(Declarations, Errors) {
  const std::vector<ErrorCase> cases = {
      {"constant from a name", "k = a;\nproc{ y = 1; }",
       {"*error_801 main.txt の1行目: \"a\"  定数宣言の右辺は数値または文字列となっています。"}},
      {"not a declaration", "5;\nproc{ y = 1; }", {"*error_802 main.txt の1行目: \"5\"  を宣言することはできません。"}},
      {"signal redeclared as constant", "var k;\nk = 2;\nproc{ y = 1; }",
       {"*error_802 main.txt の2行目: \"k\"  を宣言することはできません。"}},
      {"initial value from a name", "var a = b;\nproc{ y = 1; }",
       {"*error_803 main.txt の1行目:  \"b\"  変数宣言を解読できません。"}},
      {"array size from a name", "array buf[x];\nproc{ y = 1; }",
       {"*error_804 main.txt の1行目:  \"x\"  配列宣言を解読できません。"}},
      {"fractional array size", "array buf[2.5];\nproc{ y = 1; }",
       {"*error_805 main.txt の1行目:  \"2.5\"  配列の要素数を判読できません。"}},
      {"empty array", "array buf[0];\nproc{ y = 1; }",
       {"*error_806 main.txt の1行目:  \"0\"  配列の領域に矛盾があります。"}},
      {"array larger than the table", "array buf[5000];\nproc{ y = 1; }",
       {"*error_806 main.txt の1行目:  \"5000\"  配列の領域に矛盾があります。"}},
      {"alias of a signal", "var q;\nalias q = a;\nproc{ y = 1; }",
       {"*error_811 main.txt の2行目:  \"q\"  は配列ではありません。"}},
      {"alias of a number", "alias 5 = a;\nproc{ y = 1; }",
       {"*error_817 main.txt の1行目:  \"5\"  は配列ではありません"}},
      {"alias range reversed", "array t[4];\nalias t[3-1] = s;\nproc{ y = 1; }",
       {"*error_817 main.txt の2行目: 配列番号の範囲に矛盾があります"}},
      {"alias range past the end", "array t[4];\nalias t[1-4] = s;\nproc{ y = 1; }",
       {"*error_817 main.txt の2行目: 配列番号の範囲に矛盾があります"}},
      {"alias start past the end", "array t[4];\nalias t[4] = a;\nproc{ y = 1; }",
       {"*error_818 main.txt の2行目: 配列指定が範囲を超えています"}},
      {"alias list too long", "array t[4];\nalias t = a, b, c, d, e;\nproc{ y = 1; }",
       {"*error_814 main.txt の2行目: 別名宣言 \"e\" の重複または範囲超過があります。"}},
      {"alias name taken", "var b; array t[4];\nalias t = a, b;\nproc{ y = 1; }",
       {"*error_814 main.txt の2行目: 別名宣言 \"b\" の重複または範囲超過があります。"}},
      {"alias list garbled", "array t[4];\nalias t = a 3;\nproc{ y = 1; }",
       {"*error_819 main.txt の2行目: 3 宣言の記述に矛盾があります。"}},
      {"array declared twice", "array t[2];\narray t[3];\nproc{ y = 1; }",
       {"*error_844 main.txt の2行目: 配列 \"t\" の宣言が重複しています。"}},
      {"missing semicolon", "var a\nproc{ y = 1; }", {"*error_312 main.txt の2行目: a proc  セミコロンがありません"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompileResult r = generateSource(c.source);
    EXPECT_EQ(errorLines(r), c.errors);
    EXPECT_EQ(r.errorCount, static_cast<int>(c.errors.size()));
  }
}

// The names before the bad one are still written, d at t[3] being the fourth line, while e never
// becomes a symbol.
TEST(Declarations, AliasListStopsAtTheFirstBadName) {
  const CompileResult r = generateSource("array t[4];\nalias t = a, b, c, d, e;\nproc{ y = d; }");
  EXPECT_EQ(r.messages[3], "t[3]=d");
  EXPECT_EQ(symbolNamed(r, "e"), nullptr);
}

TEST(Declarations, ArrayCapabilityCheckOnOldUnits) {
  const CompileResult r = generateSource("array t[2];\nproc{ y = 1; }", device::deviceInfoForRevision(17));
  EXPECT_EQ(errorLines(r),
            (std::vector<std::string>{"*error_806 main.txt の2行目:  \"proc\"  接続されている機種は配列処理に対応していません。"}));
  EXPECT_EQ(r.notices.size(), 1u);
}

// alias t[0-4094] asks for 4095 names but only 4017 fit. The 78 left over give one error_904 line,
// not one line each, and the symbol count stops at kMaxSymbols.
TEST(Declarations, SymbolTableFullIsAnErrorNotAnOverflow) {
  // 78 built-ins + the array + 4017 aliases fill the 4096 entries
  const CompileResult r = generateSource("array t[4095];\nalias t[0-4094] = x;\nproc{ y = 1; }");
  EXPECT_EQ(r.symbols.count(), kMaxSymbols);
  const auto errors = errorLines(r);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "*error_904 main.txt の2行目: シンボルの数が4096個を超えました。");
}

}  // namespace
}  // namespace orvex::compiler
