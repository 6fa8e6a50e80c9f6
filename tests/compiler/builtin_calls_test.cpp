// Calls of the built-in operations: the call form of every entry, the
// compile-time rules of the sized and data-file built-ins, and their errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/builtins.h"
#include "compiler/symbol_table.h"
#include "device/device_info.h"
#include "generate_fixture.h"

namespace orvex::compiler {
namespace {

using testing::errorLines;
using testing::generateSource;

// builtinCode writes an entry number as "#" and two uppercase hex digits, so 57 gives #39, 77
// gives #4D and 41 gives #29. builtinNumber gives the table index of a name, or -1 for a name such
// as auxfunc that has no entry.
TEST(Builtins, TableMatchesTheInstructionSet) {
  EXPECT_EQ(kBuiltins[57].name, "pid");
  EXPECT_EQ(builtinCode(57), "#39");
  EXPECT_EQ(builtinCode(77), "#4D");
  EXPECT_EQ(builtinCode(41), "#29");
  EXPECT_EQ(builtinNumber("currTime"), 41);
  EXPECT_EQ(builtinNumber("+"), 0);
  EXPECT_EQ(builtinNumber("auxfunc"), -1);
  CompileResult r;
  r.symbols.push(Symbol{SymbolKind::Var, "old", "v001", 0, 0, 0});
  // The result already holds one Var symbol, yet afterwards there are 78 symbols and the loop
  // below finds every one of them is a Func, so the earlier "old" entry must no longer be in the
  // table.
  registerBuiltins(r);
  // ASSERT rather than EXPECT, so that indexing entries 10, 57 and 65 below cannot run past the
  // table.
  ASSERT_EQ(r.symbols.count(), 78u);
  EXPECT_EQ(r.symbols[10].code, "#0A");
  EXPECT_EQ(r.symbols[10].name, "&&");
  EXPECT_EQ(r.symbols[57].cls, 2);
  EXPECT_EQ(r.symbols[57].argc, 7);
  EXPECT_EQ(r.symbols[65].argc, 3);  // cic takes x, a2, a3
  for (const Symbol& s : r.symbols) EXPECT_EQ(s.kind, SymbolKind::Func);
}

// Every built-in without a compile-time rule: the arguments, the call word,
// the operand from 45 on, and the store.
TEST(Builtins, PlainCallForms) {
  // The loop starts at 17 because entries 0 to 16 are the operators, whose codes #00 to #10 appear
  // in the precedence test.
  for (int op = 17; op < kBuiltinCount; ++op) {
    const BuiltinInfo& info = kBuiltins[static_cast<std::size_t>(op)];
    // Entries that have a compile-time rule, and the two state functions whose first argument only
    // names a state, are checked with their own expected code in SizedAndDataFileCalls.
    if (info.rule != CallRule::None || op == isa::opPutState || op == isa::opGetState) continue;
    std::string args;
    std::string pushes;
    // Every argument is the same declared variable a, which is signal v001, so each argument adds
    // one "v001" push; y is the next signal and is stored as s002.
    for (int i = 0; i < info.argc; ++i) {
      args += i == 0 ? "a" : ", a";
      pushes += "v001";
    }
    const std::string source = "var a; proc{ y = " + std::string(info.name) + "(" + args + "); }";
    SCOPED_TRACE(source);
    const CompileResult r = generateSource(source);
    EXPECT_EQ(r.errorCount, 0) << (r.messages.empty() ? "" : r.messages[0]);
    // Entries past kLastPlainOperation carry an operand word after the call word.
    // StateBlocksFollowEachOther shows this operand is the first internal cell of the call's
    // block, and here the only call gets 001.
    const bool operand = op > isa::kLastPlainOperation;
    EXPECT_EQ(r.ExecCodeText, pushes + builtinCode(op) + (operand ? "001" : "") + "s002\\");
    const bool biquad = op >= isa::kFirstBiquad && op <= isa::kLastBiquad;
    // One word per argument push, one for the call word, one for the operand if present, and one
    // for the store. Biquad entries count two fewer because the converter drops the filter's two
    // constant pushes, so a 3-argument biquad with an operand counts 3+1+1+1-2 = 4.
    EXPECT_EQ(r.codeWordCounter, info.argc + 1 + (operand ? 1 : 0) + 1 - (biquad ? 2 : 0));
  }
}

// Each state-keeping call gets the next free block of internal cells as its operand. delay(x, 10)
// starts at 001 and takes 11 cells, so lag1 gets 00C. lag1 takes one cell, so average gets 00D.
// average takes 2, so pid gets 00F, and pid takes 2, so the last lag1 gets 011.
TEST(Builtins, StateBlocksFollowEachOther) {
  const CompileResult r = generateSource(
      "var x; proc{ y = delay(x, 10); z = lag1(x, 1); w = average(x, 1); q = pid(x, 1, 1, 1, 1, 1, 1); r = lag1(x, 1); }");
  EXPECT_EQ(r.errorCount, 0);
  // delay takes 11 cells, average 2, pid 2
  EXPECT_EQ(r.ExecCodeText,
            "v001cFFF#42001s002v001cFFE#3500Cs003v001cFFE#4500Ds004"
            "v001cFFEcFFEcFFEcFFEcFFEcFFE#3900Fs005v001cFFE#35011s006\\");
  // The trace logs each size as read from the call's literal argument.
  EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), "size of delay = 10"), r.trace.end());
  EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), "size of average = 1"), r.trace.end());
}

TEST(Builtins, SizedAndDataFileCalls) {
  // One case per row: the source, the exact code text, and the expected codeWordCounter in words.
  struct Row {
    const char* name;
    const char* source;
    const char* code;
    int words;
  };
  // A data-file argument appears as the quoted file text followed by c000, and neither is counted
  // as a word. For example, iir's 7 words are v001 cFFF #3F 001 s002 c00A s003. Fin without a file
  // keeps its c000 as a counted word (6 words).
  const Row rows[] = {
      // iir: 5 internal cells, 10 reserved constants; the next parameter is c00A
      {"iir", "f = \"c.txt\"; var x; proc{ y = iir(x, 2, f); z = p; }", "v001cFFF\"c.txt\"c000#3F001s002c00As003\\",
       7},
      {"fir", "f = \"c.txt\"; var x; proc{ y = fir(x, 3, f); z = lag1(x, 1); }",
       "v001cFFF\"c.txt\"c000#40001s002v001cFFE#35006s003\\", 10},
      {"w_udef", "f = \"w.txt\"; var h; proc{ y = w_udef(h, 4, f); z = q; }",
       "v001cFFF\"w.txt\"c000#32001s002c004s003\\", 7},
      {"polyLine", "f = \"p.txt\"; proc{ y = polyLine(5, f); z = q; }", "cFFF\"p.txt\"c000#43001s001c00As002\\", 6},
      {"stepLine", "f = \"p.txt\"; proc{ y = stepLine(2, f); z = q; }", "cFFF\"p.txt\"c000#44001s001c004s002\\", 6},
      // the size may be a named numeric constant
      {"named size", "n = 3; f = \"c.txt\"; var x; proc{ y = fir(x, n, f); z = lag1(x, 1); }",
       "v001cFFF\"c.txt\"c000#40001s002v001cFFE#35006s003\\", 10},
      {"mulMatV", "array o[2]; array i[3]; f = \"m.txt\"; proc{ mulMatV(o, i, 2, 3, f); q = p; }",
       "v001v003cFFFcFFE\"m.txt\"c000#48001c006s006\\", 8},
      {"cic", "var x; proc{ y = cic(x, 2, 3); z = lag1(x, 1); }", "v001cFFFcFFE#41001s002v001cFFD#3500As003\\", 11},
      // fft gets the array's first signal as a literal
      {"fft", "array buf[64]; proc{ y = fft(buf, 64); z = lag1(y, 1); }",
       "cFFFcFFE#4C001s041v041cFFF#35002s042\\", 10},
      {"Fin with a file", "f = \"in.csv\"; proc{ y = Fin(2, f); }", "cFFF\"in.csv\"c000#4D001s001\\", 4},
      {"Fin without a file", "proc{ y = Fin(1, 2); }", "cFFFcFFEc000#4D001s001\\", 6},
      // the first argument of the state functions only names the state
      {"state functions", "var i; var v; proc{ putState(s, i, v); y = getState(s, i); }",
       "v001v002#49001v001#4A001s003\\", 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row must compile cleanly. On failure the first message is printed so the failing row's
    // cause is visible.
    const CompileResult r = generateSource(row.source);
    EXPECT_EQ(r.errorCount, 0) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(r.ExecCodeText, row.code);
    EXPECT_EQ(r.codeWordCounter, row.words);
  }
}

TEST(Builtins, FinClearsTheUnitRunFlag) {
  // noFileInput stays true for a program with no Fin call and turns false once Fin reads a named
  // data file.
  EXPECT_TRUE(generateSource("var x; proc{ y = lag1(x, 1); }").noFileInput);
  EXPECT_FALSE(generateSource("f = \"in.csv\"; proc{ y = Fin(2, f); }").noFileInput);
}

TEST(Builtins, AuxfuncReadsTheLastInlinedLocal) {
  // two inlined bodies; auxfunc after the second reads the second's t
  const CompileInput in =
      testing::inputFor("var a;\nproc{ y = { t = a; return t; };\nz = { t = a * 2; return t; };\nw = auxfunc(t); }");
  // The tokens are made by hand so that the scopes of the inlined bodies can be set before
  // generation, as the inlining step would leave them.
  CompileResult r;
  testing::lexInto(r, in);
  int scope = 0;
  bool inside = false;
  for (Token& t : r.tokens) {
    // Token 4 is the proc's own brace (var a ; proc {). Every other "{" at scope 0 opens an
    // inlined body, and each body gets a scope 2 higher than the previous one: 2 for the first, 4
    // for the second.
    if (t.text == "{" && t.scope == 0 && &t != &r.tokens[4]) {
      inside = true;
      scope += 2;
    }
    // The scope is set before the closing-brace check, so the body's "}" also carries the body's
    // scope.
    if (inside) t.scope = scope;
    if (t.text == "}" && inside) inside = false;
  }
  generate(r, in);
  EXPECT_EQ(r.errorCount, 0) << (r.messages.empty() ? "" : r.messages[0]);
  // The first body stores its t with t001 and reads it with g001. The second body gets t002 and
  // g002. auxfunc(t) then loads g002, the second body's local, before the store s004.
  EXPECT_EQ(r.ExecCodeText, "v001t001g001s002v001cFFF#02t002g002s003g002s004\\");
}

// errors holds the exact lines errorLines must return, in order.
struct ErrorCase {
  const char* name;
  const char* source;
  std::vector<std::string> errors;
};

TEST(Builtins, CallErrors) {
  // A size must be an integer literal or a named numeric constant. A variable, an expression, or a
  // data file that is not a string constant gives error_216. A fractional or zero size gives
  // error_217. A size of 4096 overruns the constant symbol table (error_903).
  const std::vector<ErrorCase> cases = {
      {"auxfunc without a local", "var a;\nproc{ y = auxfunc(q); }",
       {"*error_213 main.txt の2行目: 関数auxfunc() の引数がみつかりません。"}},
      {"auxfunc of an expression", "var a;\nproc{ y = auxfunc(a + 1); }",
       {"*error_214 main.txt の2行目: 関数auxfunc() の使い方に問題があります。"}},
      {"cic with a variable", "var x; var a;\nproc{ y = cic(x, a, 3); }",
       {"*error_215 main.txt の2行目: 関数cic() の引数には制約があります。"}},
      {"fft size", "array buf[64];\nproc{ y = fft(buf, 100); }",
       {"*error_216 main.txt の2行目: 関数 fft の引数には制約があります。"}},
      {"size from a variable", "var x; var n;\nproc{ y = delay(x, n); }",
       {"*error_216 main.txt の2行目: 関数 delay の引数には制約があります。"}},
      {"size from an expression", "var x;\nproc{ y = delay(x, 2 + 1); }",
       {"*error_216 main.txt の2行目: 関数 delay の引数には制約があります。"}},
      {"data file not a string constant", "var x;\nproc{ y = fir(x, 3, 4); }",
       {"*error_216 main.txt の2行目: 関数 fir の引数には制約があります。"}},
      {"state label an expression", "var i; var v;\nproc{ putState(i + 1, i, v); }",
       {"*error_216 main.txt の2行目: 関数 putState の引数には制約があります。"}},
      {"fractional size", "var x;\nproc{ y = delay(x, 2.5); }",
       {"*error_217 main.txt の2行目: 関数 delay の引数の記述に矛盾があります"}},
      {"zero size", "var x;\nproc{ y = delay(x, 0); }",
       {"*error_217 main.txt の2行目: 関数 delay の引数の記述に矛盾があります"}},
      {"fft of an undeclared array", "var y;\nproc{ y = fft(nothing, 64); }",
       {"*error_227 main.txt の2行目: 関数 fft で使用する配列nothingが定義されていません。"}},
      {"name without brackets", "var a;\nproc{ y = sin; }", {"*error_287 main.txt の2行目: 関数 sin の記述に誤りがあります。"}},
      {"argument count", "var a;\nproc{ y = w_sin(1, 0); }", {"*error_288 main.txt の2行目: 関数 w_sin の引数は3個です。"}},
      {"list not closed", "var a;\nproc{ y = sin(1 2); }", {"*error_289 main.txt の2行目: 関数の記述に誤りがあります。"}},
      {"not in the table", "var a;\nproc{ y = state(1); }", {"*error_401 main.txt の2行目:  \"state\"  は関数ではありません。"}},
      {"quoted file name", "var x;\nproc{ y = fir(x, 3, \"c.txt\"); }",
       {"*error_602 main.txt の2行目: 文字列 \"c.txt\" は文字列定数の名前で指定してください。"}},
      {"reserved cells beyond the table", "f = \"c.txt\"; var x;\nproc{ y = fir(x, 4096, f); }",
       {"*error_903 main.txt の2行目: 定数のシンボル数が4096個を超えました。"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompileResult r = generateSource(c.source);
    EXPECT_EQ(errorLines(r), c.errors);
    // The count must match too, so each faulty call yields exactly one error line and no follow-on
    // errors.
    EXPECT_EQ(r.errorCount, static_cast<int>(c.errors.size()));
  }
}

TEST(Builtins, StateNamesOnOldUnits) {
  const char* source = "var y;\nproc{ y = statein(1); }";
  // A revision-12 unit rejects the state-function name with error_806 and adds exactly one notice.
  // On a revision-30 unit the same source gives no notice.
  const CompileResult old = generateSource(source, device::deviceInfoForRevision(12));
  const auto errors = errorLines(old);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "*error_806 main.txt の2行目:  \"statein\"  接続されている機種は状態関数に対応していません。");
  ASSERT_EQ(old.notices.size(), 1u);
  EXPECT_NE(old.notices[0].find("状態関数に対応しておりません。"), std::string::npos);
  // elsewhere the name is only an unknown function
  const CompileResult recent = generateSource(source, device::deviceInfoForRevision(30));
  EXPECT_TRUE(recent.notices.empty());
  EXPECT_FALSE(errorLines(recent).empty());
}

}  // namespace
}  // namespace orvex::compiler
