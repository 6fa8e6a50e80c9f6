// User procedures: the token table after the expansion and the exact code it
// gives, the errors of the pass, its trace, and a run of a program with
// procedures against the same program written out by hand.
#include "compiler/procedures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "generate_fixture.h"
#include "device/device_info.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"

namespace orvex::compiler {
namespace {

using testing::compileSource;

// The closing line a failed procedure pass appends after its numbered error; every case in
// ErrorsEndThePass expects exactly that pair.
const char* const kFailed = "ユーザ関数の処理でエラーが発生しました";

// The token texts after the expansion, one blank between them.
std::string expanded(const CompileResult& r) {
  // Kinds are dropped, so the expected strings read like the rewritten source.
  std::string out;
  for (const Token& t : r.tokens) out += (out.empty() ? "" : " ") + t.text;
  return out;
}

// Looks for a whole line, not a substring.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One compile case: the source, and the expected token table and code text after user procedures
// are expanded.
struct ExpansionCase {
  const char* name;
  const char* source;
  const char* tokens;  // the table after the expansion
  const char* code;    // ExecCodeText
};

// Compiles each case with the given device and compares the expanded tokens and ExecCodeText
// exactly. Both are compared before success is checked, so a failing case still shows what was
// produced, and the first message is printed if there is one.
void expectExpansions(const std::vector<ExpansionCase>& cases, const device::DeviceInfo& device = {}) {
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompileResult r = compileSource(c.source, device);
    EXPECT_EQ(expanded(r), c.tokens);
    EXPECT_EQ(r.ExecCodeText, c.code);
    EXPECT_TRUE(r.succeeded) << (r.messages.empty() ? "" : r.messages.front());
  }
}

// With one procedure f that doubles its argument, a call that is the whole right side or the whole
// if condition is replaced in place by the braced body. A call inside a larger expression is first
// assigned to a temporary such as ~userF2, placed before the statement. An argument that is not a
// plain name goes into a temporary such as ~userQ2_0. Parameter names in the copied body are
// replaced by the argument text.
TEST(Procedures, ExpandedTokensAndCode) {
  const char* twice = "f(x){ return x * 2; }\n";
  const std::string t = twice;
  // The cases hold const char* pointers into these strings, so the vector must outlive the
  // expectExpansions call below.
  const std::vector<std::string> sources = {
      t + "proc{ y = f(a); }",
      t + "proc{ y = f(a) + 1; }",
      t + "proc{ y = f(a + b); }",
      t + "proc{ y = f(a) + f(b); }",
      t + "g(x){ return x + 1; }\nproc{ y = g(f(a)); }",
      t + "proc{ if f(a) { y = 1; } }",
      t + "proc{ if a > 1 { y = 1; } elsif f(a) > 3 { y = 2; } else { y = 3; } }",
      t + "proc{ y = sin(f(a)); }",
      t + "proc{ y = -f(a); }",
      "h(){ return 7; }\nproc{ y = h() * h(); }",
  };
  expectExpansions({
      // a c000, 2 cFFF; the body's value stays on the stack for the store
      {"whole right side", sources[0].c_str(), "proc { y = { return = a * 2 ; } ; }", "c000cFFF#02s001\\"},
      {"inside an expression", sources[1].c_str(), "proc { ~userF2 = { return = a * 2 ; } ; y = ~userF2 + 1 ; }",
       "c000cFFF#02s001v001cFFE#00s002\\"},
      {"complex argument", sources[2].c_str(), "proc { ~userQ2_0 = a + b ; y = { return = ~userQ2_0 * 2 ; } ; }",
       "c000c001#00s001v001cFFF#02s002\\"},
      {"two calls in one expression", sources[3].c_str(),
       "proc { ~userF2 = { return = a * 2 ; } ; ~userF3 = { return = b * 2 ; } ; y = ~userF2 + ~userF3 ; }",
       "c000cFFF#02s001c001cFFF#02s002v001v002#00s003\\"},
      // the outer call is expanded first; its hoisted argument then holds the inner one
      {"call as the argument of a call", sources[4].c_str(),
       "proc { ~userQ2_0 = { return = a * 2 ; } ; y = { return = ~userQ2_0 + 1 ; } ; }",
       "c000cFFF#02s001v001cFFE#00s002\\"},
      {"whole condition", sources[5].c_str(), "proc { if { return = a * 2 ; } { y = 1 ; } }",
       "c000cFFF#02@002cFFEs001\\"},
      // hoisted in front of the whole if, not between its parts
      {"elsif condition", sources[6].c_str(),
       "proc { ~userF2 = { return = a * 2 ; } ; if a > 1 { y = 1 ; } elsif ~userF2 > 3 { y = 2 ; } else { y = 3 ; } }",
       "c000cFFF#02s001c000cFFE#04@003cFFEs002%009v001cFFD#04@003cFFFs002%002cFFDs002\\"},
      {"argument of a built-in", sources[7].c_str(), "proc { ~userF2 = { return = a * 2 ; } ; y = sin ( ~userF2 ) ; }",
       "c000cFFF#02s001v001#17s002\\"},
      {"after a unary minus", sources[8].c_str(), "proc { ~userF2 = { return = a * 2 ; } ; y = - ~userF2 ; }",
       "c000cFFF#02s001cFFEv001#01s002\\"},
      {"no parameters", sources[9].c_str(),
       "proc { ~userF2 = { return = 7 ; } ; ~userF3 = { return = 7 ; } ; y = ~userF2 * ~userF3 ; }",
       "cFFFs001cFFFs002v001v002#02s003\\"},
  });
}

// Bodies with locals and lag1 state, nested procedures and parameters. Arguments replace
// parameters by position, not by name: d(y, x) gives y - x. A procedure called from another is
// expanded inside the outer body, with its own temporary.
TEST(Procedures, ScopesStateBlocksAndParameters) {
  expectExpansions({
      // each call site has its own local s (g001, g003) and its own lag1 block (002, 004)
      {"two calls of a procedure with lag1", "g(x){ s = lag1(x, 0.5); return s; }\nproc{ y = g(a); z = g(b); }",
       "proc { y = { s = lag1 ( a , 0.5 ) ; return = s ; } ; z = { s = lag1 ( b , 0.5 ) ; return = s ; } ; }",
       "c000cFFF#35002t001g001s001c001cFFF#35004t003g003s002\\"},
      {"procedure calling an earlier one", "f(x){ return x * 2; }\ng(x){ return f(x) + 1; }\nproc{ y = g(a); }",
       "proc { y = { ~userF2 = { return = a * 2 ; } ; return = ~userF2 + 1 ; } ; }",
       "c000cFFF#02t001g001cFFE#00s001\\"},
      // f's local x is not g's parameter x: it stays a local (g002), only g's x becomes a
      {"local of an inner procedure named like the outer parameter",
       "f(p){ x = p * 2; return x; }\ng(x){ return f(x) + x; }\nproc{ y = g(a); }",
       "proc { y = { ~userF2 = { x = a * 2 ; return = x ; } ; return = ~userF2 + a ; } ; }",
       "c000cFFF#02t002g002t001g001c000#00s001\\"},
      {"swapped parameters", "var x; var y;\nd(x, y){ return x - y; }\nproc{ r = d(y, x); }",
       "var x ; var y ; proc { r = { return = y - x ; } ; }", "v002v001#01s003\\"},
      {"parameters taken in order, same names", "var x; var y;\nd(x, y){ return x - y; }\nproc{ r = d(x, y); }",
       "var x ; var y ; proc { r = { return = x - y ; } ; }", "v001v002#01s003\\"},
      // auxfunc reads the local t of the last inlined procedure (not counted)
      {"auxfunc", "f(x){ t = x * 2; return t + 1; }\nproc{ y = f(a); z = auxfunc(t); }",
       "proc { y = { t = a * 2 ; return = t + 1 ; } ; z = auxfunc ( t ) ; }",
       "c000cFFF#02t001g001cFFE#00s001g001s002\\"},
      {"global signal written by a body", "var s;\ng(x){ s = x; return s * 2; }\nproc{ y = g(a); }",
       "var s ; proc { y = { s = a ; return = s * 2 ; } ; }", "c000s001v001cFFF#02s002\\"},
      // parameters are passed by name: an assigned parameter writes the caller's a
      {"assigned parameter", "inc(v){ v = v + 1; return v; }\nproc{ y = inc(a); }",
       "proc { y = { a = a + 1 ; return = a ; } ; }", "v002cFFF#00s002v002s001\\"},
      // an argument hoisted into a temporary: the body writes the temporary
      {"assigned parameter, expression argument", "inc(v){ v = v + 1; return v; }\nproc{ y = inc(a * 2); }",
       "proc { ~userQ2_0 = a * 2 ; y = { ~userQ2_0 = ~userQ2_0 + 1 ; return = ~userQ2_0 ; } ; }",
       "c000cFFF#02s001v001cFFE#00s001v001s002\\"},
      {"swap writes both arguments", "var x; var y;\nswap(a, b){ t = a; a = b; b = t; return t; }\nproc{ z = swap(x, y); }",
       "var x ; var y ; proc { z = { t = x ; x = y ; y = t ; return = t ; } ; }", "v001t001v002s001g001s002g001s003\\"},
      // an element store goes to the caller's array
      {"array argument", "array buf[4];\nput(b, v){ b[1] = v; return v; }\nproc{ y = put(buf, 5); }",
       "array buf [ 4 ] ; proc { y = { buf [ 1 ] = 5 ; return = 5 ; } ; }", "cFFFcFFEw001cFFEs005\\"},
      {"whole while condition", "f(x){ return x * 2; }\nproc{ i = 3; while f(i) { i = i - 1; } }",
       "proc { i = 3 ; while { return = i * 2 ; } { i = i - 1 ; } }", "cFFFs001v001cFFE#02@005v001cFFD#01s001%FF7\\"},
  });
}

// The default abs first copies its argument into a private ~userP2_0 and negates only the copy, so
// the caller's a is never written. The default limit returns through ~y, which stays apart from a
// program signal y.
TEST(Procedures, DefaultAbsAndLimit) {
  // revision 10 has no abs and limit blocks: they come as user functions
  const device::DeviceInfo unit = device::deviceInfoForRevision(10);
  // Makes sure revision 10 really supplies abs and limit as procedures; on a device with the
  // built-in blocks the expected tokens would differ.
  ASSERT_TRUE(unit.userLimitAbs);
  expectExpansions(
      {
          {"abs", "proc{ y = abs(a); }",
           "proc { y = { ~userP2_0 = a ; if ~userP2_0 < 0 { ~userP2_0 = - ~userP2_0 ; } return = ~userP2_0 ; } ; }",
           "c000t001g001cFFF#05@004cFFFg001#01t001g001s001\\"},
          {"abs of a literal", "proc{ y = abs(-3); }",
           "proc { y = { ~userP2_0 = -3 ; if ~userP2_0 < 0 { ~userP2_0 = - ~userP2_0 ; } return = ~userP2_0 ; } ; }",
           "cFFFt001g001cFFE#05@004cFFEg001#01t001g001s001\\"},
          // limit's own y is not the program's signal y
          {"limit beside a signal y", "var y;\nproc{ y = 5; z = limit(0, 1, b); }",
           "var y ; proc { y = 5 ; z = { if b > 1 { ~y = 1 ; } elsif b < 0 { ~y = 0 ; } else { ~y = b ; } "
           "return = ~y ; } ; }",
           "cFFFs001c000cFFE#04@003cFFEt001%009c000cFFD#05@003cFFDt001%002c000t001g001s002\\"},
      },
      unit);
}

// One failing source. source is a std::string because most cases are built by concatenation. A
// device left empty means the default.
struct ErrorCase {
  const char* name;
  std::string source;
  std::string error;  // the numbered line; the closing line follows it
  device::DeviceInfo device;
};

// Every case must stop the pass at its first error. Each gives exactly its numbered line plus
// kFailed, one error counted, and no code text.
TEST(Procedures, ErrorsEndThePass) {
  const std::string body = "f(x){ return x; }\n";
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += "p" + std::to_string(i) + "(x){ return x; }\n";
  std::string six;
  // Six procedures plus revision 10's default abs and limit make eight, so p6 is refused with the
  // longer message that mentions abs and limit.
  for (int i = 1; i <= 6; ++i) six += "p" + std::to_string(i) + "(x){ return x; }\n";
  const device::DeviceInfo rev10 = device::deviceInfoForRevision(10);
  const std::vector<ErrorCase> cases = {
      {"duplicate",
       body + "f(y){ return y; }\nproc{ z = f(a); }",
       "*error_529 main.txt の2行目: ユーザ関数 f が重複しています。",
       {}},
      {"duplicate of a default function", "abs(y){ return y; }\nproc{ z = abs(a); }",
       "*error_529 main.txt の1行目: ユーザ関数 abs が重複しています。", rev10},
      {"parameter list ends in a comma",
       "f(x,){ return x; }\nproc{ z = 1; }",
       "*error_519 main.txt の1行目: ユーザ関数の引数の記述に矛盾があります",
       {}},
      {"parameters without a comma",
       "f(x y){ return x; }\nproc{ z = 1; }",
       "*error_519 main.txt の1行目: ユーザ関数の引数の記述に矛盾があります",
       {}},
      {"number as a parameter",
       "f(1){ return 1; }\nproc{ z = 1; }",
       "*error_519 main.txt の1行目: ユーザ関数の引数の記述に矛盾があります",
       {}},
      {"parameter named twice",
       "f(x, x){ return x; }\nproc{ z = 1; }",
       "*error_519 main.txt の1行目: ユーザ関数の引数の記述に矛盾があります",
       {}},
      {"no brace after the parameters",
       "f(x) return x;\nproc{ z = 1; }",
       "*error_514 main.txt の1行目: ユーザ関数の書式に矛盾があります。",
       {}},
      {"body not closed",
       "f(x){ return x;\nproc{ z = f(a); }",
       "*error_516 main.txt の1行目: ユーザ関数が閉じていません。",
       {}},
      {"no return",
       "f(x){ y = x; }\nproc{ z = f(a); }",
       "*error_501 main.txt の1行目: ユーザ関数には return文が必要です",
       {}},
      {"two returns",
       "f(x){ return x;\n return x; }\nproc{ z = f(a); }",
       "*error_502 main.txt の2行目: ユーザ関数に複数の return文があります",
       {}},
      {"main procedure inside a body",
       "f(x){ proc{ z = 1; } return x; }",
       "*error_556 main.txt の0行目: メインソースが見つかりません。ユーザ関数の記述に矛盾があります。",
       {}},
      {"eight procedures",
       eight + "proc{ z = 1; }",
       "*error_530 main.txt の8行目: ユーザ関数 p8 を定義できません。ユーザ関数は7個までです。",
       {}},
      {"six procedures beside abs and limit", six + "proc{ z = 1; }",
       "*error_530 main.txt の6行目: ユーザ関数 p6 を定義できません。ユーザ関数は7個までです。"
       "（接続されている機種では abs と limit を含みます）",
       rev10},
      {"direct recursion",
       "f(x){ return f(x) + 1; }\nproc{ z = f(a); }",
       "*error_531 main.txt の1行目: ユーザ関数 f が自分自身を呼び出しています。再帰呼び出しはできません。",
       {}},
      {"recursion as the whole return value",
       "f(x){\n return f(x); }\nproc{ z = f(a); }",
       "*error_531 main.txt の2行目: ユーザ関数 f が自分自身を呼び出しています。再帰呼び出しはできません。",
       {}},
      {"indirect recursion",
       "f(x){ return g(x); }\ng(x){ return h(x); }\nh(x){ return f(x); }\nproc{ z = f(a); }",
       "*error_531 main.txt の1行目: ユーザ関数 f の呼び出しが循環しています（f → g → h → "
       "f）。再帰呼び出しはできません。",
       {}},
      {"call of a later procedure",
       "f(x){ return g(x); }\ng(x){ return x; }\nproc{ z = f(a); }",
       "*error_532 main.txt の1行目: ユーザ関数 g は f "
       "より後に定義されています。呼び出すユーザ関数は先に定義してください。",
       {}},
      // the count of returns is checked first
      {"two returns, the first inside if",
       "f(x){ if x > 0 { return x; }\n return 0; }\nproc{ z = f(a); }",
       "*error_502 main.txt の2行目: ユーザ関数に複数の return文があります",
       {}},
      {"return inside if",
       "f(x){ if x > 0 {\n return x; } }\nproc{ z = f(a); }",
       "*error_533 main.txt の2行目: ユーザ関数 f の return文は if文や while文の中に書くことはできません。",
       {}},
      {"return inside while",
       "f(x){ while x > 0 { x = x - 1;\n return x; } }\nproc{ z = f(a); }",
       "*error_533 main.txt の2行目: ユーザ関数 f の return文は if文や while文の中に書くことはできません。",
       {}},
      {"too few arguments",
       "f(x, y){ return x; }\nproc{ z = f(a); }",
       "*error_535 main.txt の2行目: ユーザ関数 f の引数は2個です。",
       {}},
      {"too many arguments",
       body + "proc{ z = f(a, b); }",
       "*error_535 main.txt の2行目: ユーザ関数 f の引数は1個です。",
       {}},
      {"part of a while condition",
       body + "proc{ i = 0; while f(i) < 3 { i = i + 1; } }",
       "*error_536 main.txt の2行目: while文の条件では、ユーザ関数 f "
       "は単独で書いてください（式の一部や複雑な引数にはできません）。",
       {}},
      {"complex argument in a while condition",
       body + "proc{ i = 0; while f(i + 1) { i = i + 1; } }",
       "*error_536 main.txt の2行目: while文の条件では、ユーザ関数 f "
       "は単独で書いてください（式の一部や複雑な引数にはできません）。",
       {}},
      {"call not closed before the semicolon",
       body + "proc{ z = f(a; }",
       "*error_560 main.txt の2行目: ユーザ関数の使い方に矛盾があります。",
       {}},
      {"assignment as an argument",
       body + "proc{ z = f(a = 1); }",
       "*error_570 main.txt の2行目: ユーザ関数 f の引数の記述に矛盾があります。",
       {}},
      {"empty argument",
       "f(x, y){ return x; }\nproc{ z = f(a, , b); }",
       "*error_570 main.txt の2行目: ユーザ関数 f の引数の記述に矛盾があります。",
       {}},
      {"source ends inside the call",
       body + "proc{ z = f((a)",
       "*error_571 main.txt の2行目: ユーザ関数の引数の記述に誤りがあります。",
       {}},
      {"string as an argument",
       body + "proc{ z = f(\"name\"); }",
       "*error_515 main.txt の2行目: ユーザ関数の引数 name に矛盾があります。",
       {}},
      {"procedure as an argument",
       "g(x){ return x; }\n" + body + "proc{ z = f(g); }",
       "*error_515 main.txt の3行目: ユーザ関数の引数 g に矛盾があります。",
       {}},
  };
  // Each case is compiled with its own device, so revision-10 cases count the default procedures.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompileResult r = compileSource(c.source, c.device);
    EXPECT_EQ(r.messages, (std::vector<std::string>{c.error, kFailed}));
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_TRUE(r.ExecCodeText.empty());
  }
}

TEST(Procedures, ExpansionBeyondTheTokenTableIsRefused) {
  // Each procedure calls the one before four times: the fourth would need
  // far more than 8192 tokens.
  std::string source = "p1(x){ return x + 1; }\n";
  // p7 calls p6 four times, and so on down the chain, so p7 would inline p1's body 4^6 = 4096
  // times. At several tokens per copy that is far beyond the 8192-token table.
  for (int i = 2; i <= 7; ++i) {
    const std::string prev = "p" + std::to_string(i - 1);
    source += "p" + std::to_string(i) + "(x){ return " + prev + "(x) + " + prev + "(x) + " + prev + "(x) + " + prev +
              "(x); }\n";
  }
  source += "proc{ y = p7(a); }";
  const CompileResult r = compileSource(source);
  // Only the prefix and the text are matched, because the line named in error_534 depends on which
  // call crossed the limit.
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0].rfind("*error_534 main.txt の", 0), 0u) << r.messages[0];
  EXPECT_NE(r.messages[0].find("の展開でトークンの数が8192個を超えます。"), std::string::npos);
  EXPECT_EQ(r.messages[1], kFailed);
  // After the refusal the table must still be within its limit.
  EXPECT_LE(r.tokens.count(), kMaxTokens);

  // Many calls in proc fill the table the same way.
  std::string calls = "f(x){ return x + x + x + x + x + x + x + x + x + x; }\nproc{\n";
  // Each of the 400 statements is 7 tokens as written (2800 in all, which fits), but 27 once
  // expanded ("y = { return = a + a ... ; } ;" with ten a's), so 400 × 27 = 10800 would exceed
  // 8192.
  for (int i = 0; i < 400; ++i) calls += "y = f(a);\n";
  const CompileResult many = compileSource(calls + "}");
  ASSERT_FALSE(many.messages.empty());
  EXPECT_EQ(many.messages[0].rfind("*error_534 main.txt の", 0), 0u) << many.messages[0];
  // Only the first and last lines are pinned; other lines may come between them.
  EXPECT_EQ(many.messages.back(), kFailed);
}

// user[0] is proc itself. f takes tokens 0 to 11, return counting with its inserted =, so proc
// starts at 12. The "showTOKEN" lines show where the pass resumes after each call: f(a) + 1 is
// hoisted into ~userF2, b+c into ~userQ3_0, and f(y) is inlined in place.
TEST(Procedures, TraceOfThePass) {
  const CompileResult r = compileSource("f(x){ return x * 2; }\nproc{ y = f(a) + 1; w = f(b + c); z = f(y); }");
  ASSERT_TRUE(r.succeeded) << r.messages.front();
  const std::vector<std::string> expected = {
      "numUser = 2",
      "user[0].name  = proc",
      "user[0].top   = 12",
      "user[0].size  = 28",
      "user[0].param = 0",
      "user[1].name  = f",
      "user[1].top   = 0",
      "user[1].size  = 12",
      "user[1].param = 1",
      "ADDF ~userF2 pos=14: ~userF2 = f ( a ) ;",
      "x of f --> a",
      "showTOKEN ; y = ~userF2 + 1 ; w",
      "; : addDefFN 処理不要",
      "f c=0 eq=3 pEq=31: b+c",
      "x of f --> ~userQ3_0",
      "showTOKEN ; z = f ( y ) ;",
      "; : addDefFN 処理不要",
      "x of f --> y",
      "showTOKEN ; }",
      "--------uFunc Over---------",
      "proc{~userF2={return=a*2;",
      "}",
      ";",
      "y=~userF2+1;",
      "~userQ3_0=b+c;",
      "w={return=~userQ3_0*2;",
      "}",
      ";",
      "z={return=y*2;",
      "}",
      ";",
      "}",
  };
  // The trace begins with the lexer's lines, so the comparison starts at the first line of the
  // procedure pass.
  const auto first = std::find(r.trace.begin(), r.trace.end(), "numUser = 2");
  ASSERT_NE(first, r.trace.end());
  // std::min keeps the slice inside a trace that is too short; that case then shows up as a
  // mismatch instead of running past the end.
  const std::vector<std::string> got(first,
                                     std::min(first + static_cast<std::ptrdiff_t>(expected.size()), r.trace.end()));
  EXPECT_EQ(got, expected);
}

// With no user procedures only proc is counted, the end marker of the expansion never appears, and
// the table is left as it was scanned.
TEST(Procedures, WithoutProceduresTheTableStays) {
  const CompileResult r = compileSource("var a;\nproc{ y = sin(a); }");
  ASSERT_TRUE(r.succeeded);
  EXPECT_TRUE(contains(r.trace, "numUser = 1"));
  EXPECT_FALSE(contains(r.trace, "--------uFunc Over---------"));
  EXPECT_EQ(expanded(r), "var a ; proc { y = sin ( a ) ; }");
  EXPECT_EQ(r.ExecCodeText, "v001#17s002\\");
}

// Runs a compiled program as the simulator's run button does, 3 s in steps
// of 10 ms, recording `names`; the curves by name.
std::map<std::string, std::vector<float>> simulate(const CompileResult& r, const std::vector<std::string>& names) {
  // Builds a fresh machine, buffer and reporter on every call, so two simulations in one test
  // share no state.
  engine::Machine machine;
  engine::RecordBuffer buffer;
  engine::CollectingReporter reporter;
  engine::installProgram(machine, r, false);
  engine::SimulationRun run(machine, buffer, reporter, r);
  // The settings are strings, as the simulator takes them. 3 s at 10 ms gives the 300 rows the
  // tests require.
  run.inputs.settings = {"10", "1", "3"};
  run.inputs.recordNames = names;
  // An EXPECT, not an ASSERT, because the function returns a value. On failure it prints the first
  // reporter message, if any.
  EXPECT_EQ(run.runSimulation(), engine::RunState::finished) << (reporter.messages.empty() ? "" : reporter.messages[0]);
  const engine::RecordingDescription rec = run.recording();
  std::map<std::string, std::vector<float>> curves;
  // Rows are stored one after another, rec.columns values each, and only the first names.size()
  // columns of each row are read.
  for (int row = 0; row < rec.available; ++row) {
    for (std::size_t c = 0; c < rec.names.size(); ++c) {
      curves[rec.names[c]].push_back(rec.buffer[static_cast<std::size_t>(row * rec.columns) + c]);
    }
  }
  return curves;
}

// The notice lines about calls that write their arguments.
std::vector<std::string> writeNotices(const CompileResult& r) {
  std::vector<std::string> out;
  // Keeps only the notices that contain the user-procedure text, so other notices in the same
  // compile do not affect the comparison.
  for (const std::string& line : r.noticeLines) {
    if (line.find("ユーザ関数") != std::string::npos) out.push_back(line);
  }
  return out;
}

// acc adds 1 to total on every step, because its s stands for total. The first row is taken after
// one step, so row i holds i + 1 in both total and y.
TEST(Procedures, AssignedParametersWriteTheCallersNames) {
  // an accumulator: s stands for total, so total and y count the steps
  const CompileResult acc = compileSource(
      "var total;\nvar y;\nacc(s, x){ s = s + x; return s; }\nproc{ y = acc(total, 1); }");
  ASSERT_TRUE(acc.succeeded) << acc.messages.front();
  const auto counts = simulate(acc, {"total", "y"});
  // At least 300 rows, the 3 s at 10 ms set up by simulate.
  ASSERT_GE(counts.at("total").size(), 300u);
  for (std::size_t i = 0; i < counts.at("total").size(); ++i) {
    ASSERT_FLOAT_EQ(counts.at("total")[i], static_cast<float>(i + 1)) << "row " << i;
    ASSERT_FLOAT_EQ(counts.at("y")[i], static_cast<float>(i + 1)) << "row " << i;
  }

  // swap writes both arguments: x and y trade places on every step
  const CompileResult swap = compileSource(
      "var x = 1;\nvar y = 2;\nswap(a, b){ t = a; a = b; b = t; return t; }\nproc{ z = swap(x, y); }");
  ASSERT_TRUE(swap.succeeded) << swap.messages.front();
  const auto swapped = simulate(swap, {"x", "y", "z"});
  // The first four rows are enough to see the pattern: x, y and z alternate with every step.
  for (std::size_t i = 0; i < 4; ++i) {
    const bool odd = i % 2 == 0;  // the first row is taken after one swap
    EXPECT_FLOAT_EQ(swapped.at("x")[i], odd ? 2.0f : 1.0f) << "row " << i;
    EXPECT_FLOAT_EQ(swapped.at("y")[i], odd ? 1.0f : 2.0f) << "row " << i;
    EXPECT_FLOAT_EQ(swapped.at("z")[i], odd ? 1.0f : 2.0f) << "row " << i;
  }

  // the default abs of a unit without the block keeps a private copy
  const CompileResult abs = compileSource("var a;\nproc{ a = 0 - 2; y = abs(a); }", device::deviceInfoForRevision(10));
  ASSERT_TRUE(abs.succeeded) << abs.messages.front();
  const auto kept = simulate(abs, {"a", "y"});
  EXPECT_FLOAT_EQ(kept.at("a").back(), -2.0f);
  EXPECT_FLOAT_EQ(kept.at("y").back(), 2.0f);
}

TEST(Procedures, ArgumentsThatCannotBeWritten) {
  const std::string inc = "inc(v){ v = v + 1; return v; }\n";
  // a number in place of an assigned parameter: the copied body assigns to
  // the number, which the code generator cannot read as a statement
  const CompileResult number = compileSource(inc + "proc{ z = inc(3); }");
  EXPECT_FALSE(number.succeeded);
  EXPECT_EQ(testing::errorLines(number), (std::vector<std::string>{"*error_039 main.txt の1行目: 解読できません。"}));
  // a named constant cannot be assigned
  const CompileResult constant = compileSource("k = 2;\n" + inc + "proc{ z = inc(k); }");
  EXPECT_FALSE(constant.succeeded);
  EXPECT_EQ(testing::errorLines(constant),
            (std::vector<std::string>{"*error_107 main.txt の2行目: 定数 \"k\" へは代入できません。"}));
  // an expression goes into a temporary first: the body writes the
  // temporary, a keeps its value and z gets a * 2 + 1
  const CompileResult expression = compileSource("var a = 3;\n" + inc + "proc{ z = inc(a * 2); }");
  ASSERT_TRUE(expression.succeeded) << expression.messages.front();
  const auto curves = simulate(expression, {"a", "z"});
  EXPECT_FLOAT_EQ(curves.at("a").back(), 3.0f);
  EXPECT_FLOAT_EQ(curves.at("z").back(), 7.0f);
  EXPECT_TRUE(writeNotices(expression).empty());
}

// One notice line per call site that writes one of the caller's names, giving the line of the
// call, the parameter and the caller's name.
TEST(Procedures, NoticesForCallsThatWriteTheirArguments) {
  const std::string acc = "acc(s, x){ s = s + x; return s; }\n";
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> notices;
    device::DeviceInfo device;
  };
  // Line numbers in the notices count source lines, so each call that writes is placed on its own
  // line.
  const std::vector<Case> cases = {
      {"signal argument", "var total;\n" + acc + "proc{\n y = acc(total, 1); }",
       {"◇main.txt の4行目: ユーザ関数 acc は引数 s に代入するため、呼び出し元の total に書き込みます"},
       {}},
      {"each call site", acc + "proc{\n y = acc(p, 1);\n z = acc(q, 2) + 1; }",
       {"◇main.txt の3行目: ユーザ関数 acc は引数 s に代入するため、呼び出し元の p に書き込みます",
        "◇main.txt の4行目: ユーザ関数 acc は引数 s に代入するため、呼び出し元の q に書き込みます"},
       {}},
      {"parameter not assigned", acc + "proc{ y = acc(p, q); }",
       {"◇main.txt の2行目: ユーザ関数 acc は引数 s に代入するため、呼び出し元の p に書き込みます"},
       {}},
      {"number and expression arguments write nothing of the caller's", acc + "proc{ y = acc(a + 1, 2); }", {}, {}},
      // inside another procedure: its local stays silent, its parameter is
      // named at its own call, a declared signal at the inner call
      {"inside another procedure",
       "var g;\nvar w;\n" + acc +
           "h(p){ loc = 0; u = acc(loc, 1); v = acc(g, p); return acc(p, u); }\nproc{\n y = h(w); }",
       {"◇main.txt の4行目: ユーザ関数 acc は引数 s に代入するため、呼び出し元の g に書き込みます",
        "◇main.txt の6行目: ユーザ関数 h は引数 p に代入するため、呼び出し元の w に書き込みます"},
       {}},
      {"the default abs writes nothing", "proc{ y = abs(a); }", {}, device::deviceInfoForRevision(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompileResult r = compileSource(c.source, c.device);
    // Notices come with a successful compile; the first message is printed if it fails.
    EXPECT_TRUE(r.succeeded) << r.messages.front();
    EXPECT_EQ(writeNotices(r), c.notices);
    // the message lines are those of the same compile without notices
    for (const std::string& m : r.messages) EXPECT_EQ(m.find("◇"), std::string::npos) << m;
  }
}

// Runs a program that uses three procedures (lag1 state, a built-in, and an assigned parameter)
// next to the same program written out by hand, and requires every recorded row of u, y, z and c
// to be equal.
TEST(Procedures, RunsLikeTheSameProgramWrittenOut) {
  const CompileResult withProcedures = compileSource(
      "filt(x, tc){ s = lag1(x, tc); return s * 2; }\n"
      "wave(p){ return sin(currTime() * p) + 1; }\n"
      "clip(v){ if v > 1.5 { v = 1.5; } return v; }\n"
      "proc{\n"
      "  u = wave(3);\n"
      "  y = filt(u, 0.05);\n"
      "  z = filt(u * 2, 0.2) + filt(1, 0.1);\n"
      "  c = clip(u);\n"
      "}\n");
  const CompileResult byHand = compileSource(
      "proc{\n"
      "  u = sin(currTime() * 3) + 1;\n"
      "  y = lag1(u, 0.05) * 2;\n"
      "  z = lag1(u * 2, 0.2) * 2 + lag1(1, 0.1) * 2;\n"
      // clip assigns its parameter, so it clips the caller's u itself
      "  if u > 1.5 { u = 1.5; }\n"
      "  c = u;\n"
      "}\n");
  ASSERT_TRUE(withProcedures.succeeded) << withProcedures.messages.front();
  ASSERT_TRUE(byHand.succeeded) << byHand.messages.front();
  const std::vector<std::string> names = {"u", "y", "z", "c"};
  const auto a = simulate(withProcedures, names);
  const auto b = simulate(byHand, names);
  // The row counts must match before the row-by-row comparison, so a shorter curve fails here
  // instead of reading out of range.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_GE(a.at(name).size(), 300u);
    ASSERT_EQ(a.at(name).size(), b.at(name).size());
    for (std::size_t i = 0; i < a.at(name).size(); ++i) ASSERT_FLOAT_EQ(a.at(name)[i], b.at(name)[i]) << "row " << i;
  }
  // the curves move: a lag that never left 0 would match trivially
  EXPECT_GT(a.at("y").back(), 0.5f);
  EXPECT_GT(a.at("z").back(), 1.0f);
  // u = sin(3t) + 1 peaks at 2, which is above 1.5, so a maximum of exactly 1.5 shows that clip
  // did act.
  EXPECT_FLOAT_EQ(*std::max_element(a.at("c").begin(), a.at("c").end()), 1.5f);
}

}  // namespace
}  // namespace orvex::compiler
