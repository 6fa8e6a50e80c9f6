/*
 * Checks the pure text functions behind editing, each against a table of rows run under
 * SCOPED_TRACE so that a failure names its row. Search and replace work on UTF-16 text with case,
 * whole-word and direction options. The other functions turn a previous line into an indent, a
 * caret position into status text, a path into a width-limited display form, and a compiler error
 * line into a tab and line number. The last test switches to English and restores Japanese when it
 * ends.
 */
#include "base/edit_rules.h"
#include "base/i18n.h"

#include <gtest/gtest.h>

namespace orvex::base {
namespace {

// Keeps ASCII and writes '?' for every other UTF-16 unit, so SCOPED_TRACE prints a readable name
// even for rows such as "信号の信号".
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

TEST(EditRules, FindDownAndUpFromTheSelection) {
  const std::u16string text = u"abc Abc abc_x abc";
  //                            0   4   8      15 (0-based starts of "abc")
  struct Row {
    const char* name;
    int selStart;
    int selLength;
    // By the row names, the three FindOptions values are match case, whole word, and search
    // downward.
    FindOptions options;
    int expected;
  };
  // A downward search starts at the end of the selection: selecting 0..3 skips 0, and with case
  // matched skips "Abc" at 4, so it lands on 8. An upward search takes only matches that end at or
  // before the selection start, so from caret 10 the match at 8, which runs to 11, gives way to 0.
  // The whole-word rows pass over "abc_x", so '_' counts as part of a word.
  const Row rows[] = {
      {"down from the start", 0, 0, {true, false, true}, 0},
      {"down with the selection on a match finds the next one", 0, 3, {true, false, true}, 8},
      {"down ignoring case", 1, 0, {false, false, true}, 4},
      {"down whole word skips abc_x", 1, 0, {true, true, true}, 14},
      {"down reaches a match at the very end", 9, 0, {true, false, true}, 14},
      {"down past the last match", 15, 0, {true, false, true}, -1},
      {"up from the very start finds nothing", 0, 0, {true, false, false}, -1},
      {"up takes the last match before the selection", 14, 3, {true, false, false}, 8},
      {"up with the selection on a match finds the one before", 8, 3, {true, false, false}, 0},
      {"up does not take a match that runs into the selection", 10, 0, {true, false, false}, 0},
      {"up ignoring case", 8, 0, {false, false, false}, 4},
      {"up whole word", 17, 0, {true, true, false}, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(findFromSelection(text, u"abc", row.selStart, row.selLength, row.options), row.expected);
  }
  // An empty search text finds nothing rather than matching at the start.
  EXPECT_EQ(findFromSelection(text, u"", 0, 0, {}), -1);
  EXPECT_EQ(findFromSelection(u"ＡＢ ａｂ", u"ａｂ", 0, 0, {false, false, true}), 0);  // full-width letters fold too
}

TEST(EditRules, ReplaceAll) {
  struct Row {
    const char16_t* text;
    const char16_t* what;
    const char16_t* with;
    FindOptions options;
    const char16_t* expected;
    int count;
  };
  // A replacement is never searched again, so each of the three "a" becomes "aa" once, with a
  // count of 3; the third row shows whole word with case ignored taking x and X but not xy.
  const Row rows[] = {
      {u"a-a-a", u"a", u"aa", {true, false, true}, u"aa-aa-aa", 3},
      {u"aaa", u"a", u"", {true, false, true}, u"", 3},
      {u"x = X + xy;", u"x", u"sig", {false, true, true}, u"sig = sig + xy;", 2},
      {u"x = X;", u"x", u"y", {true, false, false}, u"y = X;", 1},  // direction plays no part
      {u"none", u"q", u"z", {}, u"none", 0},
      {u"信号の信号", u"信号", u"値", {}, u"値の値", 2},
  };
  for (const Row& row : rows) {
    std::u16string text = row.text;
    SCOPED_TRACE(narrow(text));
    EXPECT_EQ(replaceAll(text, row.what, row.with, row.options), row.count);
    EXPECT_EQ(text, row.expected);
  }
}

TEST(EditRules, IndentationAfterReturn) {
  struct Row {
    const char16_t* previous;
    const char16_t* indent;
  };
  // The new line repeats the previous line's leading spaces and tabs exactly, in their order; a
  // line of blanks only gives them all back, and a line with no leading blanks gives none.
  const Row rows[] = {
      {u"    if x {", u"    "},  // "{" is not the first character after the blanks
      {u"    {", u"    \t"},
      {u"  y = 1;", u"  "},
      {u"   ", u"   "},
      {u"\t \tz;", u"\t \t"},
      {u"{", u"\t"},
      {u"", u""},
      {u"x", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(narrow(row.previous));
    EXPECT_EQ(indentationAfter(row.previous), row.indent);
  }
}

TEST(EditRules, CommentStartAndCaretText) {
  // commentStart returns the UTF-16 index of the first "//", and -1 when there is none.
  EXPECT_EQ(commentStart(u"y = 1; // note"), 7);
  EXPECT_EQ(commentStart(u"////"), 0);
  EXPECT_EQ(commentStart(u"a / b"), -1);
  // caretText takes a zero-based line and column and shows both one-based: (11, 4) reads 12 and 5.
  EXPECT_EQ(caretText(0, 0), u"行: 1: 1");
  EXPECT_EQ(caretText(11, 4), u"行: 12: 5");
}

TEST(EditRules, PathShortening) {
  const std::u16string seven = u"/a/b.wf";  // 7 characters
  const std::u16string longer = u"/home/user/projects/demo.wfp";
  struct Row {
    const char* name;
    std::u16string path;
    int width;
    std::u16string expected;
  };
  const Row rows[] = {
      {"400 px: L = 7, a 7-character path stays whole", seven, 400, seven},
      {"400 px: a longer path keeps its last 4", longer, 400, u"....wfp"},
      {"L + 1 characters: \"...\" and the last L - 3", u"/a/bc.wf", 400, u"...c.wf"},
      {"wide window shows all", longer, 1200, longer},
      {"L = 0", longer, 360, u""},
      {"narrower than 355", longer, 300, u""},
      {"L = 10", longer, 415, u"...emo.wfp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::u16string shown = shortenPath(row.path, row.width);
    EXPECT_EQ(shown, row.expected);
    // The width rule is L = (width - 355) / 6. At 400 px L is 7, so the 28-character path shows
    // "..." and its last 4 characters; at 415 px L is 10 and the last 7 remain. At 300 px the
    // result is negative, so the length check runs only when L is positive.
    const int limit = (row.width - 355) / 6;
    if (limit > 0) {
      EXPECT_LE(static_cast<int>(shown.size()), limit);
    }
  }
}

TEST(EditRules, ErrorLineTargets) {
  // The tab in a target is the caption's index in this list, with 0 being the main sheet.
  const std::vector<std::u16string> captions = {u"b.txt", u"ab.txt", u"制御の実験.txt"};
  struct Row {
    const char* name;
    std::u16string line;
    std::optional<int> tab;
    std::optional<int> lineNumber;
  };
  // Captions are tried in list order as plain substrings, so "ab.txt" is matched by "b.txt" first
  // and gets tab 0; a caption found without a line number still gives a target, with no line.
  const Row rows[] = {
      {"main sheet", u"*error_307 b.txt の12行目: 予期しない文字列", 0, 12},
      {"a page named ab.txt lands on the main sheet b.txt (tried first)", u"*error_005 ab.txt の3行目: x", 0, 3},
      {"caption holding の", u"*error_004 制御の実験.txt の7行目: 文字列の解読ができません", 2, 7},
      {"no *error_ marker", u"error 092:文字列  \"800000\"  は扱える", std::nullopt, std::nullopt},
      {"no caption", u"*error_001 ソースコードが未定義です。", std::nullopt, std::nullopt},
      {"caption but no number", u"*error_006 b.txt のメインプロシジャ行", 0, std::nullopt},
      {"resource report line", u"◆実行コードを生成しました", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto target = errorTarget(row.line, captions);
    ASSERT_EQ(target.has_value(), row.tab.has_value());
    if (!target) continue;
    EXPECT_EQ(target->tab, *row.tab);
    EXPECT_EQ(target->line, row.lineNumber);
  }
}

// With the texts in English the error lines read "main.txt line 12: ..."
// and the caret "Ln: 12: 5"; the jump must find the line all the same.
TEST(EditRules, EnglishErrorLinesAndCaret) {
  // The destructor switches back to Japanese even when an ASSERT below ends the test early, so
  // later tests keep the Japanese texts.
  struct Japanese {
    ~Japanese() { ChooseLanguage(Language::Japanese); }
  } atTheEnd;
  ASSERT_EQ(ChooseLanguage(Language::English), "");
  EXPECT_EQ(caretText(11, 4), u"Ln: 12: 5");
  const std::vector<std::u16string> captions = {u"b.txt", u"line.txt", u"制御の実験.txt"};
  struct Row {
    const char* name;
    std::u16string line;
    std::optional<int> tab;
    std::optional<int> lineNumber;
    // numberText holds the text read where the number should be, even when it is not a number, as
    // the "x4" row shows.
    std::u16string numberText;
  };
  const Row rows[] = {
      {"main sheet", u"*error_307 b.txt line 12: Unexpected text x.", 0, 12, u"12"},
      {"caption holding の and the message holding 行", u"*error_004 制御の実験.txt line 7: 行 の 9行", 2, 7, u"7"},
      {"caption named line", u"*error_312 line.txt line 3: a b  missing semicolon", 1, 3, u"3"},
      {"a number that is none", u"*error_312 b.txt line x4: a", 0, std::nullopt, u"x4"},
      {"Japanese lines still lead to their line", u"*error_307 b.txt の12行目: 予期しない文字列", 0, 12, u"12"},
      {"caption but no number", u"*error_006 b.txt: more than one main procedure", 0, std::nullopt, u""},
      {"no caption", u"*error_001 There is no source code.", std::nullopt, std::nullopt, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto target = errorTarget(row.line, captions);
    ASSERT_EQ(target.has_value(), row.tab.has_value());
    if (!target) continue;
    EXPECT_EQ(target->tab, *row.tab);
    EXPECT_EQ(target->line, row.lineNumber);
    EXPECT_EQ(target->numberText, row.numberText);
  }
}

}  // namespace
}  // namespace orvex::base
