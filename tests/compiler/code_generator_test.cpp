// Golden tests of the code generator: a program and the exact code text, or
// the exact error lines, it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_info.h"
#include "engine/code_words.h"
#include "generate_fixture.h"

namespace orvex::compiler {
namespace {

using testing::errorLines;
using testing::generateSource;

// words is the expected codeWordCounter after generation.
struct CodeCase {
  const char* name;
  const char* source;
  const char* code;
  int words;  // the word counter
};

// The default device is a default-constructed DeviceInfo. The compile tests show that with no
// unit, no device features are checked.
void expectCode(const std::vector<CodeCase>& cases, const device::DeviceInfo& device = {}) {
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompileResult r = generateSource(c.source, device);
    EXPECT_EQ(r.ExecCodeText, c.code);
    EXPECT_EQ(r.codeWordCounter, c.words);
    EXPECT_EQ(r.errorCount, 0) << (r.messages.empty() ? "" : r.messages.front());
  }
}

// Code text is postfix: operands are pushed first and each operator word follows its right
// operand, so a + b * c becomes v001 v002 v003 #02 #00.
TEST(CodeGenerator, PrecedenceAndAssociation) {
  // a b c d are v001..v004, y is v005
  const char* decl = "var a; var b; var c; var d;";
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"y = a + b * c;", "v001v002v003#02#00s005\\"},
      {"y = a - b - c;", "v001v002#01v003#01s005\\"},
      {"y = a * b / c;", "v001v002#02v003#03s005\\"},
      {"y = (a + b) * c;", "v001v002#00v003#02s005\\"},
      // all fourteen low operators share one level, left to right
      {"y = a < b && c < d;", "v001v002#05v003#0Av004#05s005\\"},
      {"y = a + b % c;", "v001v002#00v003#10s005\\"},
      {"y = a & b | c ^ d;", "v001v002#0Dv003#0Ev004#0Fs005\\"},
      {"y = a >= b <= c == d;", "v001v002#06v003#07v004#08s005\\"},
      {"y = a != b || c > d;", "v001v002#09v003#0Bv004#04s005\\"},
      {"y = a - b * c + d / a;", "v001v002v003#02#01v004v001#03#00s005\\"},
      // unary minus binds to the next factor only: (0 - a) * b
      {"y = -a * b;", "cFFFv001#01v002#02s005\\"},
      {"y = -(a + b);", "cFFFv001v002#00#01s005\\"},
      {"y = !(a > b);", "v001v002#04#0Cs005\\"},
      {"y = !a + b;", "v001#0Cv002#00s005\\"},
      {"y = a - -b;", "v001cFFFv002#01#01s005\\"},
  };
  std::vector<CodeCase> cases;
  std::vector<std::string> sources;
  // Reserving up front keeps push_back from reallocating, so the c_str pointers copied into cases
  // stay valid until expectCode runs.
  sources.reserve(rows.size());
  for (const auto& row : rows) sources.push_back(std::string(decl) + " proc{ " + row.first + " }");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& code = rows[i].second;
    int words = 0;
    // Counts one word per v, c, s or # prefix. The hex digits in the codes are uppercase, so "#0C"
    // adds one word, not two. For example, "v001v002v003#02#00s005\\" counts 6.
    for (char ch : code) words += (ch == 'v' || ch == 'c' || ch == 's' || ch == '#') ? 1 : 0;
    cases.push_back({rows[i].first, sources[i].c_str(), rows[i].second, words});
  }
  expectCode(cases);
}

TEST(CodeGenerator, LiteralAndParameterSlots) {
  expectCode({
      // literals count down from FFF, each text once
      {"literals", "var y; proc{ y = 2 + 2 + 0.5; }", "cFFFcFFF#00cFFE#00s001\\", 6},
      // a sign after an operator merges into the literal
      {"negative literal", "var a; proc{ a = a * -2; }", "v001cFFF#02s001\\", 4},
      {"hex literal", "proc{ y = 0x10 + 16; }", "cFFFcFFF#00s001\\", 4},
      // undeclared names in the main program are parameters from c000 up
      {"parameters", "proc{ z = p + q; y = p; }", "c000c001#00s001c000s002\\", 6},
      {"new signal on first assignment", "proc{ z = w; }", "c000s001\\", 2},
      // a named constant is a literal slot from the top, shared by later uses
      {"named constant", "k = 2; proc{ y = k * 3; }", "cFFFcFFE#02s001\\", 4},
  });
}

TEST(CodeGenerator, NamedConstantValueAndTrace) {
  const CompileResult r = generateSource("k = 2.5; m = -3; proc{ y = k + m; }");
  // ConstTable is indexed by slot, and a named constant's value is written into its slot. A
  // negative named constant keeps its sign (-3).
  EXPECT_FLOAT_EQ(r.ConstTable[0xFFF], 2.5f);
  EXPECT_FLOAT_EQ(r.ConstTable[0xFFE], -3.0f);
  EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), "gCon[FFF]=2.5"), r.trace.end());
  EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), "gCon[FFE]=-3"), r.trace.end());
  // literals are not written by the compiler
  const CompileResult lit = generateSource("proc{ y = 7; }");
  // A plain literal's slot stays 0 in the compiler's table.
  EXPECT_FLOAT_EQ(lit.ConstTable[0xFFF], 0.0f);
}

TEST(CodeGenerator, ArrayElementsAndAliases) {
  expectCode({
      {"indexed read and write", "array t[4]; var i; proc{ t[i] = t[i + 1] * 2; }",
       "v005v005cFFF#00p001cFFE#02w001\\", 8},
      {"constant index", "array t[4]; proc{ y = t[3]; }", "cFFFp001s005\\", 3},
      {"alias element", "array t[4]; alias t = a, , c; proc{ c = a; }", "v001s003\\", 2},
      {"alias from K", "array t[4]; alias t[2] = p, q; proc{ q = p; }", "v003s004\\", 2},
      {"alias range", "array t[4]; alias t[1-3] = s7; proc{ s9 = s7 + s8; }", "v002v003#00s004\\", 4},
  });
}

// @n jumps n words forward when the condition is false, and %n jumps unconditionally. Both steps
// count from the word after the branch, and backward steps are 12-bit two's complement. In the
// while row, @005 sits at word 3 and lands on 9, the end; %FF7 (-9) sits at word 8 and lands on
// word 0.
TEST(CodeGenerator, Branches) {
  const char* decl = "var a; var b; var y;";
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"if a { y = 1; }", "v001@002cFFFs003\\"},
      {"if a { y = 1; } else { y = 2; }", "v001@003cFFFs003%002cFFEs003\\"},
      {"if a { y = 1; } elsif b { y = 2; }", "v001@003cFFFs003%004v002@002cFFEs003\\"},
      {"if a { y = 1; } elsif b { y = 2; } else { y = 3; }",
       "v001@003cFFFs003%007v002@003cFFEs003%002cFFDs003\\"},
      {"while a < 3 { a = a + 1; }", "v001cFFF#05@005v001cFFE#00s001%FF7\\"},
      // nesting: the inner statement's words count in the outer steps
      {"while a { if b { y = 1; } a = a - 1; }", "v001@009v002@002cFFFs003v001cFFF#01s001%FF5\\"},
      {"if a { while b { b = b - 1; } } else { y = 1; }", "v001@008v002@005v002cFFF#01s002%FF9%002cFFFs003\\"},
  };
  std::vector<std::string> sources;
  for (const auto& row : rows) sources.push_back(std::string(decl) + " proc{ " + row.first + " }");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].first);
    const CompileResult r = generateSource(sources[i]);
    EXPECT_EQ(r.ExecCodeText, rows[i].second);
    EXPECT_EQ(r.errorCount, 0);
  }
}

// Revision 25 sets branchPad, which puts a sFFF store right after every @ and % word. In the if
// row, @003 sits at word 1 and skips sFFF, cFFF and s003.
TEST(CodeGenerator, BranchPadAddsAScratchStoreAfterEveryBranch) {
  const device::DeviceInfo pad = device::deviceInfoForRevision(25);
  ASSERT_TRUE(pad.branchPad);
  const char* decl = "var a; var b; var y;";
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"if a { y = 1; }", "v001@003sFFFcFFFs003\\"},
      {"if a { y = 1; } elsif b { y = 2; } else { y = 3; }",
       "v001@004sFFFcFFFs003%00AsFFFv002@004sFFFcFFEs003%003sFFFcFFDs003\\"},
      // the exit lands on the sFFF after the backward jump
      {"while a < 3 { a = a + 1; }", "v001cFFF#05@006sFFFv001cFFE#00s001%FF6sFFF\\"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    const CompileResult r = generateSource(std::string(decl) + " proc{ " + row.first + " }", pad);
    EXPECT_EQ(r.ExecCodeText, row.second);
    EXPECT_EQ(r.errorCount, 0);
  }
}

// The word counter must equal the converted word count, or branch steps
// would land beside their targets.
TEST(CodeGenerator, BranchStepsMatchTheConvertedCode) {
  const char* programs[] = {
      // a whole-array argument writes a "v" word
      "array o[2]; array i[3]; f = \"m.txt\"; var a; proc{ if a { mulMatV(o, i, 2, 3, f); } y = 1; }",
      // auxfunc writes the local's code
      "var a; proc{ if a { y = auxfunc(a); } z = 1; }",
      // Fin without a file name keeps its c000
      "var a; proc{ if a { y = Fin(1, 2); } z = 1; }",
      // with a file name the name and its c word are skipped together
      "f = \"in.txt\"; var a; proc{ if a { y = Fin(1, f); } z = 1; }",
      // the converter drops the filter's two constant pushes
      "var a; proc{ while a { y = bqLpf(a, 100, 0.7); a = a - 1; } }",
      "f = \"c.txt\"; var a; proc{ if a { y = fir(a, 4, f); } else { y = iir(a, 2, f); } }",
  };
  for (const char* source : programs) {
    SCOPED_TRACE(source);
    const CompileResult r = generateSource(source);
    std::vector<uint16_t> words;
    // convertExecCode turns the text into 16-bit words and returns their count. That count must
    // equal the generator's counter, because branch steps were computed from the counter.
    const int n = engine::convertExecCode(r.ExecCodeText, words);
    ASSERT_EQ(r.errorCount, 0) << r.messages.front();
    ASSERT_GT(n, 1);
    EXPECT_EQ(n, r.codeWordCounter);
    const engine::CodeCheck check = engine::verifyCodeWords(words);
    EXPECT_EQ(check.fault, engine::FaultCode::none) << "at " << check.address;
  }
}

TEST(CodeGenerator, WholeArrayArgumentIsCounted) {
  const CompileResult r =
      generateSource("array o[2]; array i[3]; f = \"m.txt\"; var a; proc{ if a { mulMatV(o, i, 2, 3, f); } }");
  // a is v006 after o (v001-v002) and i (v003-v005). @006 skips v001 v003 cFFF cFFE #48 001,
  // counting each whole-array argument as one word and skipping the file text with its c000.
  EXPECT_EQ(r.ExecCodeText, "v006@006v001v003cFFFcFFE\"m.txt\"c000#48001\\");
  EXPECT_EQ(r.codeWordCounter, 8);
}

TEST(CodeGenerator, ForwardBranchOfMoreThan2047WordsIsRefused) {
  std::string body;
  for (int i = 0; i < 1024; ++i) body += "y = a; ";  // 2048 words
  const CompileResult r = generateSource("var a; var y; proc{ if a { " + body + "} }");
  const auto errors = errorLines(r);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "*error_773 main.txt の1行目: 相対分岐2048ステップは大きすぎます。");

  std::string shorter;
  for (int i = 0; i < 1023; ++i) shorter += "y = a; ";  // 2046 words: step 2046
  EXPECT_EQ(generateSource("var a; var y; proc{ if a { " + shorter + "} }").errorCount, 0);
}

TEST(CodeGenerator, BackwardJumpOutOfRangeIsRefused) {
  // condition 9 words, body 2040: the exit step is 2041, the way back 2051
  std::string body;
  for (int i = 0; i < 1020; ++i) body += "y = a; ";
  const CompileResult r = generateSource("var a; var y; proc{ while a + a + a + a + a { " + body + "} }");
  const auto errors = errorLines(r);
  ASSERT_EQ(errors.size(), 1u);
  // Only the backward jump is reported, since the exit step of 2041 is within range.
  EXPECT_EQ(errors[0], "*error_773 main.txt の1行目: 相対分岐2051ステップは大きすぎます。");
}

TEST(CodeGenerator, ElsifChainBeyond31EndJumpsIsRefused) {
  std::string chain = "if a { y = 0; }";
  for (int i = 1; i <= 30; ++i) chain += " elsif a { y = " + std::to_string(i) + "; }";
  const std::string ok = "var a; var y; proc{ " + chain + " else { y = 99; } }";
  // Every if or elsif block that is followed by another branch ends with a % jump to the end. One
  // more elsif makes 32 such jumps and is refused with error_774.
  EXPECT_EQ(generateSource(ok).errorCount, 0);  // 30 elsif + else = 31 end jumps

  const std::string tooLong = "var a; var y; proc{ " + chain + " elsif a { y = 31; } else { y = 99; } }";
  const auto errors = errorLines(generateSource(tooLong));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "*error_774 main.txt の1行目: if文の elsif/else が多すぎます（最大31個）。");
}

struct ErrorCase {
  const char* name;
  const char* source;
  std::vector<std::string> errors;
};

// Like expectCode, but it checks only the exact error lines and that errorCount equals their
// number.
void expectErrors(const std::vector<ErrorCase>& cases, const device::DeviceInfo& device = {}) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompileResult r = generateSource(c.source, device);
    EXPECT_EQ(errorLines(r), c.errors);
    EXPECT_EQ(r.errorCount, static_cast<int>(c.errors.size()));
  }
}

TEST(CodeGenerator, StatementErrors) {
  expectErrors({
      {"constant assigned", "k = 2; var y;\nproc{ y = 1;\nk = 3; }",
       {"*error_107 main.txt の3行目: 定数 \"k\" へは代入できません。"}},
      {"parameter assigned", "var y;\nproc{ y = p;\np = 3; }",
       {"*error_107 main.txt の3行目: 定数 \"p\" へは代入できません。"}},
      {"empty block", "var y;\nproc{ y = 1; if y {\n} }", {"*error_039 main.txt の3行目: 解読できません。"}},
      {"stray token", "var y;\nproc{ y = 1;\n; }", {"*error_039 main.txt の3行目: 解読できません。"}},
      {"missing semicolon", "var y;\nproc{ y = 1\n}", {"*error_312 main.txt の3行目: 1 }  セミコロンがありません"}},
      {"missing assign", "var y;\nproc{ y 1; }", {"*error_333 main.txt の2行目: \"y \"への代入には \"=\" が必要です。"}},
      {"not a function", "var y;\nproc{ foo(1); }", {"*error_311 main.txt の2行目: \"foo\"　は関数ではありません"}},
      {"missing brace", "var y;\nproc{ if y\ny = 1; } }", {"*error_316 main.txt の3行目: y y  \"{\" が必要です"}},
      {"array without bracket", "array t[2];\nproc{ t = 1; }",
       {"*error_317 main.txt の2行目: t =  配列には\"[\" が必要です"}},
      {"array not closed", "array t[2];\nproc{ t[1 = 1; }", {"*error_318 main.txt の2行目: 1 =  配列が閉じていません"}},
      {"unexpected token", "var y;\nproc{ y = ); }", {"*error_601 main.txt の2行目: 予期しない文字列 )(0),CLOSE を検出しました。"}},
      {"local var initialised", "var y;\nproc{ y = 1;\nvar q = 1; }",
       {"*error_707 main.txt の3行目: 関数内部で宣言した信号は初期化できません。"}},
      {"no signal", "k = 1;\nproc{ sin(k); }", {"*error_449 main.txt の2行目: 信号がありません。"}},
      {"trailing tokens", "var y;\nproc{ y = 1; }\ny = 2;", {"*error_039 main.txt の3行目: 解読できません。"}},
      {"string literal operand", "var y;\nproc{ y = \"x\"; }",
       {"*error_602 main.txt の2行目: 文字列 \"x\" は文字列定数の名前で指定してください。"}},
      {"string constant operand", "f = \"a.txt\"; var y;\nproc{ y = f + 1; }",
       {"*error_603 main.txt の2行目: 文字列定数 f はデータファイルの指定にだけ使えます。"}},
  });
}

TEST(CodeGenerator, DeepNestingIsRefusedNotOverflowed) {
  // 3000 nested parentheses and, below, 1500 nested if blocks must give error_605 rather than
  // overflowing the stack. 150 levels at the end must still compile.
  const std::string parens = "var a; var y; proc{ y = " + std::string(3000, '(') + "a" + std::string(3000, ')') + "; }";
  auto errors = errorLines(generateSource(parens));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "*error_605 main.txt の1行目: 式または文の入れ子が深すぎます。");

  std::string blocks;
  for (int i = 0; i < 1500; ++i) blocks += "if a { ";
  blocks += "y = 1; ";
  for (int i = 0; i < 1500; ++i) blocks += "} ";
  errors = errorLines(generateSource("var a; var y; proc{ " + blocks + "}"));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "*error_605 main.txt の1行目: 式または文の入れ子が深すぎます。");

  // a depth well inside the limit compiles
  EXPECT_EQ(generateSource("var a; var y; proc{ y = " + std::string(150, '(') + "a" + std::string(150, ')') + "; }").errorCount, 0);
}

TEST(CodeGenerator, OneErrorPerLine) {
  // the second mistake on line 2 is muted, the one on line 3 is not
  const CompileResult r = generateSource("var y;\nproc{ y = ) + ); y 2;\ny = (; }");
  const auto errors = errorLines(r);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].substr(0, 10), "*error_601");
  EXPECT_NE(errors[1].find("3行目"), std::string::npos);
  EXPECT_EQ(r.errorCount, 2);
}

TEST(CodeGenerator, ArrayReferenceErrors) {
  expectErrors({
      {"constant index too large", "array t[4];\nproc{ y = t[4]; }",
       {"*error_627 main.txt の2行目: 配列の要素番号が範囲を超えています。"}},
      {"negative constant index", "array t[4];\nproc{ t[-1] = 1; }",
       {"*error_627 main.txt の2行目: 配列の要素番号が範囲を超えています。"}},
      {"named constant index", "n = 4; array t[4];\nproc{ y = t[n]; }",
       {"*error_627 main.txt の2行目: 配列の要素番号が範囲を超えています。"}},
      {"array in arithmetic", "array t[4];\nproc{ y = t + 1; }", {"*error_628 main.txt の2行目: 配列tの記述に矛盾があります。"}},
  });
  EXPECT_EQ(generateSource("n = 3; array t[4]; proc{ y = t[n]; }").errorCount, 0);
}

TEST(CodeGenerator, InlinedBodyHasItsOwnLocals) {
  // y = f(a) with f(x){ t = x * 2; return t; } as the expansion leaves it
  const CompileInput in = testing::inputFor("var a;\nproc{ y = { t = a * 2; return t; }; z = auxfunc(t); }");
  CompileResult r;
  testing::lexInto(r, in);
  // tokens: var a ; proc { y = { ... } ; z = ...
  ASSERT_EQ(r.tokens[7].text, "{");
  // Marks scope 2 from token 7 through the first "}" after it, including that brace, because the
  // test looks at the previous token. The i == 7 term lets the first step run.
  for (std::size_t i = 7; r.tokens[i - 1].text != "}" || i == 7; ++i) r.tokens[i].scope = 2;
  generate(r, in);
  EXPECT_EQ(r.errorCount, 0) << (r.messages.empty() ? "" : r.messages[0]);
  // t is internal variable 1, stored with "t"; the return value stays on the
  // stack for the store into y; auxfunc reads the local t
  EXPECT_EQ(r.ExecCodeText, "v001cFFF#02t001g001s002g001s003\\");
  // The 8 words are v001 cFFF #02 t001 g001 s002 g001 s003.
  EXPECT_EQ(r.codeWordCounter, 8);
}

TEST(CodeGenerator, UndefinedNameInInlinedBody) {
  const CompileInput in = testing::inputFor("var y;\nproc{ y = { return q + r(1); }; }");
  CompileResult r;
  testing::lexInto(r, in);
  // Every token from y (index 5) to the end is given scope 2, so q and r are looked up as inside
  // an inlined body.
  for (std::size_t i = 5; i < r.tokens.count(); ++i) r.tokens[i].scope = 2;
  generate(r, in);
  ASSERT_FALSE(errorLines(r).empty());
  EXPECT_EQ(errorLines(r)[0],
            "*error_308 main.txt の2行目: ユーザ関数内のパラメータ q は引数または定数宣言により定義されていなければなりません");

  // Without q, the undefined function r(1) is the first error reported (error_411).
  const CompileInput in2 = testing::inputFor("var y;\nproc{ y = { return r(1); }; }");
  CompileResult r2;
  testing::lexInto(r2, in2);
  for (std::size_t i = 5; i < r2.tokens.count(); ++i) r2.tokens[i].scope = 2;
  generate(r2, in2);
  ASSERT_FALSE(errorLines(r2).empty());
  EXPECT_EQ(errorLines(r2)[0], "*error_411 main.txt の2行目: 関数 r は定義されていません");
}

}  // namespace
}  // namespace orvex::compiler
