/*
 * Table-driven tests of the lexer. Each row scans its lines as consecutive lines of the main
 * sheet, classifies them, and compares the token table, flattened to "KIND text" items, with the
 * exact message lines and the error count. Further tests cover the trace of prepared lines, the
 * device flag that leaves limit and abs as names, line codes that point to a page sheet, the
 * classifier's check on unknown text, the limit on the table size and the kindOfText lookup.
 */
#include "compiler/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::compiler {
namespace {

// The table as "KIND text" items joined by " | ", so a row reads like the source.
std::string describe(const TokenTable& tokens) {
  // An empty table gives an empty string, which is what the rows for comment-only lines expect.
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) out += " | ";
    // A token with an empty kind prints with a leading blank, as the classifier test's " . "
    // shows.
    out += token.kind + " " + token.text;
  }
  return out;
}

// Holds the CompileResult the lexer writes into, so the result outlives the Lexer built inside
// lex.
struct Lexed {
  CompileResult result;
  std::string tokens;
};

// Scans the lines as lines 1.. of the main sheet "main.txt" and classifies.
Lexed lex(const std::vector<std::string>& lines, bool userLimitAbs = false) {
  CompileInput input;
  input.mainSheet.caption = "main.txt";
  input.device.userLimitAbs = userLimitAbs;
  Lexed out;
  Lexer lexer(out.result, input);
  // Numbering starts at 1, so a message on the first line reads "1行目".
  for (std::size_t i = 0; i < lines.size(); ++i) lexer.scanLine(static_cast<int32_t>(i + 1), lines[i]);
  // Kinds come from classify, run once after every line is scanned. The string rows show it works
  // on text alone: a quoted "+" becomes PLUS and a quoted "proc" becomes PROC.
  lexer.classify();
  out.tokens = describe(out.result.tokens);
  return out;
}

struct Row {
  std::vector<std::string> lines;
  std::string tokens;
  std::vector<std::string> messages;
};

// Besides tokens and messages, each row requires errorCount to equal the number of messages, so
// every message in these rows must count as exactly one error.
void checkRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Falls back to a placeholder for a row with no lines, because front() on an empty vector is
    // undefined.
    SCOPED_TRACE(row.lines.empty() ? std::string("(no lines)") : row.lines.front());
    Lexed lexed = lex(row.lines);
    EXPECT_EQ(lexed.tokens, row.tokens);
    EXPECT_EQ(lexed.result.messages, row.messages);
    EXPECT_EQ(lexed.result.errorCount, static_cast<int32_t>(row.messages.size()));
  }
}

// The message text shared by the error_005 and error_008 rows.
const std::string kPoint = "文字 \".\" の解読ができません";

// Hexadecimal literals up to 0x7fffff become DIGIT tokens in decimal (0x10 gives 16, 0x7fffff
// gives 8388607). A larger one stays HEX with error 092, and later hex literals are then left
// unconverted with no second message. Forms other than lowercase 0x followed by hex digits split
// apart: "0X10" gives 0 and the name X10. Each extra point inside a number gives one error_005, so
// "1..2.." with four points gives three. A point outside a number gives error_008 and drops the
// rest of that line.
TEST(Lexer, NumbersAndHexadecimal) {
  checkRows({
      {{"a=0x10;"}, "IDENT a | ASSIGN = | DIGIT 16 | SEMICLN ;", {}},
      {{"x=0x7fffff;"}, "IDENT x | ASSIGN = | DIGIT 8388607 | SEMICLN ;", {}},
      {{"x=0x800000;"},
       "IDENT x | ASSIGN = | HEX 800000 | SEMICLN ;",
       {"error 092:文字列  \"800000\"  は扱える16進数の範囲（0～0x7fffff）を超えています。"}},
      {{"x=0x100000000;"}, "IDENT x | ASSIGN = | DIGIT 0 | SEMICLN ;", {}},  // nine digits: the top one shifts out
      {{"x=0xFFFFFFFF;"},
       "IDENT x | ASSIGN = | HEX FFFFFFFF | SEMICLN ;",
       {"error 092:文字列  \"FFFFFFFF\"  は扱える16進数の範囲（0～0x7fffff）を超えています。"}},
      // The first hexadecimal number out of range stops the conversion of later ones.
      {{"a=0x1; b=0x800000; c=0x2;"},
       "IDENT a | ASSIGN = | DIGIT 1 | SEMICLN ; | IDENT b | ASSIGN = | HEX 800000 | SEMICLN ; | "
       "IDENT c | ASSIGN = | HEX 2 | SEMICLN ;",
       {"error 092:文字列  \"800000\"  は扱える16進数の範囲（0～0x7fffff）を超えています。"}},
      {{"x=0x;"}, "IDENT x | ASSIGN = | DIGIT 0 | SEMICLN ;", {}},
      {{"0X10"}, "DIGIT 0 | IDENT X10", {}},
      {{"0x1g"}, "DIGIT 1 | IDENT g", {}},
      {{"1e3"}, "DIGIT 1 | IDENT e3", {}},
      {{"y=.5+1.;"}, "IDENT y | ASSIGN = | DIGIT .5 | PLUS + | DIGIT 1. | SEMICLN ;", {}},
      {{"1.2.3"}, "DIGIT 1.2.3", {"*error_005 main.txt の1行目: " + kPoint}},
      {{"1..2.."},
       "DIGIT 1..2..",
       {"*error_005 main.txt の1行目: " + kPoint, "*error_005 main.txt の1行目: " + kPoint,
        "*error_005 main.txt の1行目: " + kPoint}},
      {{"x = .;", "y = 1;"},
       "IDENT x | ASSIGN = | IDENT y | ASSIGN = | DIGIT 1 | SEMICLN ;",
       {"*error_008 main.txt の1行目: " + kPoint}},
      {{"a.b = 1;"}, "IDENT a", {"*error_008 main.txt の1行目: " + kPoint}},
  });
}

// A sign directly after an assignment, operator, opening bracket or comma folds into the number
// that follows; a plus simply disappears. After a name or a number, or as the first token of the
// table, the sign stays a separate token. It never folds into a name or a hex literal. In "- -2"
// only the second minus merges.
TEST(Lexer, SignsMergeOnlyAfterAnOperator) {
  checkRows({
      {{"z = -3"}, "IDENT z | ASSIGN = | DIGIT -3", {}},
      {{"z = (-3)"}, "IDENT z | ASSIGN = | OPEN ( | DIGIT -3 | CLOSE )", {}},
      {{"z = b -3"}, "IDENT z | ASSIGN = | IDENT b | MINUS - | DIGIT 3", {}},
      {{"z = +3"}, "IDENT z | ASSIGN = | DIGIT 3", {}},
      {{"-5"}, "MINUS - | DIGIT 5", {}},  // the second token of the table has nothing before its sign
      {{"x", "-5"}, "IDENT x | MINUS - | DIGIT 5", {}},
      {{"f(1,-2)"}, "IDENT f | OPEN ( | DIGIT 1 | COMMA , | DIGIT -2 | CLOSE )", {}},
      {{"a[-1]"}, "IDENT a | AOPEN [ | DIGIT -1 | ACLOS ]", {}},
      {{"x=y*-2"}, "IDENT x | ASSIGN = | IDENT y | MUL * | DIGIT -2", {}},
      {{"x=y>=-2"}, "IDENT x | ASSIGN = | IDENT y | GE >= | DIGIT -2", {}},
      {{"x=- -2"}, "IDENT x | ASSIGN = | MINUS - | DIGIT -2", {}},
      {{"x=-0x10"}, "IDENT x | ASSIGN = | MINUS - | DIGIT 16", {}},  // hex is converted after merging
      {{"x = -y"}, "IDENT x | ASSIGN = | MINUS - | IDENT y", {}},
  });
}

// Keywords and built-in names match case-sensitively. Operators are split greedily from the left,
// so "===" gives == then =, and "|||" gives || then |.
TEST(Lexer, OperatorsKeywordsAndBuiltins) {
  checkRows({
      {{"+ - * / % = ; , ( ) { } >= <= == != > < && || ! & | ^ [ ]"},
       "PLUS + | MINUS - | MUL * | DIV / | MOD % | ASSIGN = | SEMICLN ; | COMMA , | OPEN ( | CLOSE ) | "
       "BEGIN { | END } | GE >= | LE <= | EQ == | NE != | GT > | LT < | LAND && | LOR || | NOT ! | "
       "AND & | OR | | XOR ^ | AOPEN [ | ACLOS ]",
       {}},
      {{"proc var array alias if elsif else while include"},
       "PROC proc | VAR var | ARRAY array | ALIAS alias | IF if | ELSIF elsif | ELSE else | WHILE while | "
       "INCLUDE include",
       {}},
      {{"Proc IF While"}, "IDENT Proc | IDENT IF | IDENT While", {}},  // case-sensitive
      {{"lag1 fir state auxfunc limit abs Lag1 _x9"},
       "FUNC lag1 | FUNC fir | FUNC state | FUNC auxfunc | FUNC limit | FUNC abs | IDENT Lag1 | IDENT _x9",
       {}},
      {{"a<=b==c!=d"}, "IDENT a | LE <= | IDENT b | EQ == | IDENT c | NE != | IDENT d", {}},
      {{"a=!b"}, "IDENT a | ASSIGN = | NOT ! | IDENT b", {}},
      {{"a===b"}, "IDENT a | EQ == | ASSIGN = | IDENT b", {}},
      {{"a|||b"}, "IDENT a | LOR || | OR | | IDENT b", {}},
  });
}

// Quoted text gets its kind from its content like any other token. An empty string adds no token.
// An unclosed string gives error_004 and keeps the text up to the end of the line. A "//" inside
// quotes is cut off as a comment, which leaves that string unclosed.
TEST(Lexer, StringsAreClassifiedByTheirText) {
  checkRows({
      {{"f = \"data.csv\";"}, "IDENT f | ASSIGN = | STRING data.csv | SEMICLN ;", {}},
      {{"s = \"+\";"}, "IDENT s | ASSIGN = | PLUS + | SEMICLN ;", {}},
      {{"s = \"proc\";"}, "IDENT s | ASSIGN = | PROC proc | SEMICLN ;", {}},
      {{"s = \"表 // ソ\";"}, "IDENT s | ASSIGN = | STRING 表 ", {"*error_004 main.txt の1行目: 文字列の解読ができません"}},
      {{"s = \"ソ表\";"}, "IDENT s | ASSIGN = | STRING ソ表 | SEMICLN ;", {}},
      {{"s = \"\";"}, "IDENT s | ASSIGN = | SEMICLN ;", {}},  // an empty string is an empty token
      {{"s = \"abc"}, "IDENT s | ASSIGN = | STRING abc", {"*error_004 main.txt の1行目: 文字列の解読ができません"}},
      {{"s = \""}, "IDENT s | ASSIGN =", {"*error_004 main.txt の1行目: 文字列の解読ができません"}},
  });
}

// A return word becomes an IDENT followed by an inserted ASSIGN, so later passes see an assignment
// to a name. As myreturn shows, this also happens to a name ending in return. Text after // is
// removed first, so a return inside a comment is untouched. Tab, form feed and carriage return
// count as blanks.
TEST(Lexer, CommentsAndReturn) {
  checkRows({
      {{"y = a // note"}, "IDENT y | ASSIGN = | IDENT a", {}},
      {{"// only a comment"}, "", {}},
      {{"return x;"}, "IDENT return | ASSIGN = | IDENT x | SEMICLN ;", {}},
      {{"myreturn = 1;"}, "IDENT myreturn | ASSIGN = | ASSIGN = | DIGIT 1 | SEMICLN ;", {}},
      {{"x = 1; // return"}, "IDENT x | ASSIGN = | DIGIT 1 | SEMICLN ;", {}},
      {{"return//x"}, "IDENT return | ASSIGN =", {}},
      {{"\t\f x\r"}, "IDENT x", {}},
  });
}

// Each character the language does not use gives one error_006 and leaves no token. A multibyte
// character is reported whole, while control bytes and invalid bytes are shown in hex. In the last
// row the minus follows DIGIT 1 once # is dropped, so it stays separate.
TEST(Lexer, CharactersTheLanguageDoesNotUse) {
  auto bad = [](const std::string& shown) {
    return "*error_006 main.txt の1行目: 使えない文字  " + shown + "  を検出しました。";
  };
  checkRows({
      {{"a # b"}, "IDENT a | IDENT b", {bad("#")}},
      {{"$x"}, "IDENT x", {bad("$")}},
      {{"x = 表;"}, "IDENT x | ASSIGN = | SEMICLN ;", {bad("表")}},  // one error for the whole character
      {{"x = ｱ＋1;"}, "IDENT x | ASSIGN = | DIGIT 1 | SEMICLN ;", {bad("ｱ"), bad("＋")}},
      {{"x\v= 1"}, "IDENT x | ASSIGN = | DIGIT 1", {bad("0x0B")}},
      {{std::string("x\xff=1")}, "IDENT x | ASSIGN = | DIGIT 1", {bad("0xFF")}},
      {{"a ^^ b"}, "IDENT a | IDENT b", {bad("^^")}},
      {{"a ^ b"}, "IDENT a | XOR ^ | IDENT b", {}},
      {{"a = 1 # -2"}, "IDENT a | ASSIGN = | DIGIT 1 | MINUS - | DIGIT 2", {bad("#")}},
  });
}

// The trace keeps each line as prepared (comment removed, return rewritten to "return="). Lines
// left empty are skipped, while a line of blanks is kept.
TEST(Lexer, EveryPreparedLineIsTraced) {
  Lexed lexed = lex({"return x; // r", "", "// c", "  ", "a=1;"});
  EXPECT_EQ(lexed.result.trace, (std::vector<std::string>{"return= x; ", "  ", "a=1;"}));
}

// With userLimitAbs set, only limit and abs lose their FUNC kind; other built-ins such as lag1
// keep it.
TEST(Lexer, UserLimitAbsLeavesLimitAndAbsAsNames) {
  Lexed lexed = lex({"limit abs lag1"}, true);
  EXPECT_EQ(lexed.tokens, "IDENT limit | IDENT abs | FUNC lag1");
}

TEST(Lexer, LineCodesAndPagesNameTheSource) {
  CompileInput input;
  input.mainSheet.caption = "main.txt";
  input.pageSheets = {{"sub.txt", ""}};
  CompileResult result;
  Lexer lexer(result, input);
  lexer.scanLine(65536 + 4, "a = #;");
  lexer.scanLine(7, "b");
  lexer.classify();
  ASSERT_EQ(result.tokens.count(), 4u);
  EXPECT_EQ(result.tokens[0].lineCode, 65536 + 4);
  EXPECT_EQ(result.tokens[3].lineCode, 7);
  EXPECT_EQ(result.messages,
            (std::vector<std::string>{"*error_006 sub.txt の4行目: 使えない文字  #  を検出しました。"}));
}

// The tokens are pushed with empty kinds and no scan. classify leaves "." without a kind, reports
// error 009 once and counted once, and still classifies the x after it.
TEST(Lexer, AnUnknownOperatorTextIsCaughtByTheClassifier) {
  CompileInput input;
  CompileResult result;
  result.tokens.push(Token{"", ".", 1, 0});
  result.tokens.push(Token{"IDENT", "x", 1, 0});
  Lexer lexer(result, input);
  lexer.classify();
  EXPECT_EQ(describe(result.tokens), " . | IDENT x");
  EXPECT_EQ(result.messages, (std::vector<std::string>{"error 009:文字列  \".\"  を識別できません。"}));
  EXPECT_EQ(result.errorCount, 1);
}

TEST(Lexer, AFullTableRefusesFurtherTokensWithOneError) {
  CompileInput input;
  input.mainSheet.caption = "big.txt";
  CompileResult result;
  Lexer lexer(result, input);
  std::string line;
  for (int i = 0; i < 1000; ++i) line += "a ";  // 1000 tokens a line
  for (int32_t n = 1; n <= 10; ++n) lexer.scanLine(n, line);
  EXPECT_TRUE(lexer.overflowed());
  EXPECT_EQ(result.tokens.count(), kMaxTokens);
  EXPECT_EQ(result.errorCount, 1);
  EXPECT_EQ(result.messages, (std::vector<std::string>{"*error_007 big.txt の9行目: トークンの数が8192個を超えました。"}));
  lexer.classify();
  EXPECT_EQ(result.tokens.count(), kMaxTokens);
}

// An empty kind means the text is not a keyword or a built-in. That covers abs when the device
// flag is set, a stray ".", and return, which the lexer rewrites before this lookup matters.
TEST(Lexer, KindOfText) {
  EXPECT_EQ(kindOfText("while", false), "WHILE");
  EXPECT_EQ(kindOfText("abs", false), "FUNC");
  EXPECT_EQ(kindOfText("abs", true), "");
  EXPECT_EQ(kindOfText(".", false), "");
  EXPECT_EQ(kindOfText("return", false), "");
}

}  // namespace
}  // namespace orvex::compiler
