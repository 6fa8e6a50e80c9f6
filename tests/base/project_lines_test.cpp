/*
 * Tests the helpers that read and edit a project file held as a list of text lines. They cover
 * keyed lookup and replacement, removal by prefix, the page list carried on "$" lines, the lines
 * of a new project, strict integer parsing of placement values, and the split and join of editor
 * text. Most cases are table rows run through one call, with SCOPED_TRACE naming the row. Each row
 * checks both the returned value and the list left behind, because the helpers edit the list in
 * place.
 */
#include <gtest/gtest.h>

#include "base/project_model.h"

namespace orvex::base {
namespace {

TEST(ProjectLines, GetLineValueFindsFirstLineContainingKey) {
  struct Row {
    const char* name;
    ProjectLines before;
    const char* key;
    const char* defaultValue;
    bool consume;
    const char* value;
    ProjectLines after;
  };
  // Lookup is a substring search: the first line containing the key wins, and the value is
  // everything after the key up to the line end. For a missing key the default is returned;
  // without consume, key plus default is also appended, and with consume the list is left alone.
  // When a key is found with consume set, its line is removed.
  const Row rows[] = {
      {"found", {"#a=1", "#thin=5"}, "#thin=", "1", false, "5", {"#a=1", "#thin=5"}},
      {"missing key appended", {"#a=1"}, "#viewSim=", "0", false, "0", {"#a=1", "#viewSim=0"}},
      {"missing key, consume: unchanged", {"#a=1"}, "$", "??", true, "??", {"#a=1"}},
      {"consume removes the line", {"#a=1", "$p.txt", "#b=2"}, "$", "??", true, "p.txt", {"#a=1", "#b=2"}},
      {"key anywhere in the line", {"x#a=7"}, "#a=", "", false, "7", {"x#a=7"}},
      {"first of two", {"#a=1", "#a=2"}, "#a=", "", false, "1", {"#a=1", "#a=2"}},
      {"value runs to the end", {"#a=1#a=2"}, "#a=", "", false, "1#a=2", {"#a=1#a=2"}},
      {"empty value", {"#conChk="}, "#conChk=", "x", false, "", {"#conChk="}},
      {"no prefix match on a longer key", {"#posSplitC=70"}, "#posSplit=", "200", false, "200",
       {"#posSplitC=70", "#posSplit=200"}},
      {"case-sensitive", {"#Thin=3"}, "#thin=", "1", false, "1", {"#Thin=3", "#thin=1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProjectLines lines = row.before;
    // The call runs before the list is compared, so the second check sees any line the lookup
    // appended or removed.
    EXPECT_EQ(GetLineValue(lines, row.key, row.defaultValue, row.consume), row.value);
    EXPECT_EQ(lines, row.after);
  }
}

TEST(ProjectLines, SetLineValueKeepsPlaceOrAppends) {
  struct Row {
    const char* name;
    ProjectLines before;
    const char* key;
    const char* value;
    ProjectLines after;
  };
  // SetLineValue replaces the whole first line that contains the key with key plus value, dropping
  // text around it ("junk #a=1 junk" becomes "#a=5"). Later duplicates are untouched and a missing
  // key is appended; with an empty value the new line is the key alone.
  const Row rows[] = {
      {"replace in place", {"#a=1", "#b=2", "#c=3"}, "#b=", "9", {"#a=1", "#b=9", "#c=3"}},
      {"append", {"#a=1"}, "#z=", "4", {"#a=1", "#z=4"}},
      {"only the first", {"#a=1", "#a=2"}, "#a=", "5", {"#a=5", "#a=2"}},
      {"whole line replaced", {"junk #a=1 junk"}, "#a=", "5", {"#a=5"}},
      {"empty list", {}, "$p.txt", "", {"$p.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProjectLines lines = row.before;
    SetLineValue(lines, row.key, row.value);
    EXPECT_EQ(lines, row.after);
  }
}

TEST(ProjectLines, RemoveLinesWithPrefixOnlyAtLineStart) {
  ProjectLines lines = {"$a.txt", "#x=$b", "&0=y,", "$c.txt", "$"};
  // Only lines that begin with "$" go, so "#x=$b" stays; the bare "$" line matches too.
  RemoveLinesWithPrefix(lines, "$");
  EXPECT_EQ(lines, (ProjectLines{"#x=$b", "&0=y,"}));
  // An empty prefix matches at the start of every line, so the whole list is cleared.
  RemoveLinesWithPrefix(lines, "");
  EXPECT_TRUE(lines.empty());
}

TEST(ProjectLines, PageLinesAreConsumedInOrderAndRewrittenAtTheEnd) {
  ProjectLines lines = {"#dtMsec=1", "$b.txt", "#thin=1", "$a.txt", "$??", "@k=1,0,2"};
  // "??" is a legal file name here; it must not end the page list.
  EXPECT_EQ(TakePageNames(lines), (std::vector<std::string>{"b.txt", "a.txt", "??"}));
  EXPECT_EQ(lines, (ProjectLines{"#dtMsec=1", "#thin=1", "@k=1,0,2"}));

  // Each write drops the existing "$" lines and appends one line per name after everything else,
  // so the second call replaces the first call's pages rather than adding to them.
  WritePageLines(lines, {"a.txt", "c.txt"});
  EXPECT_EQ(lines, (ProjectLines{"#dtMsec=1", "#thin=1", "@k=1,0,2", "$a.txt", "$c.txt"}));
  WritePageLines(lines, {"c.txt"});
  EXPECT_EQ(lines, (ProjectLines{"#dtMsec=1", "#thin=1", "@k=1,0,2", "$c.txt"}));
}

TEST(ProjectLines, NewProjectStartsWithSevenLines) {
  // "#conChk=" is written with an empty value, and it still counts as one of the lines.
  EXPECT_EQ(NewProjectLines(),
            (ProjectLines{"#dtMsec=1", "#tStop=1", "#tDisp=1", "#tRec=2", "#recTime=4", "#thin=1", "#conChk="}));
}

TEST(ProjectLines, PlacementValueIsAStrictDecimal) {
  struct Row {
    const char* text;
    std::optional<int> value;
  };
  // Only an optional single sign followed by decimal digits, filling the whole text, is accepted.
  // Spaces, units, a fraction, a lone sign or two signs give nullopt, as does a value past the int
  // range, while 2147483647 itself still parses.
  const Row rows[] = {
      {"134", 134},        {"-20", -20},  {"+7", 7},          {"0", 0},
      {"", std::nullopt},  {"12px", std::nullopt}, {" 12", std::nullopt}, {"1.5", std::nullopt},
      {"-", std::nullopt}, {"+-1", std::nullopt},  {"99999999999", std::nullopt},
      {"2147483647", 2147483647},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(PlacementValue(row.text), row.value);
  }
}

TEST(ProjectLines, TextLinesSurviveSplitAndJoin) {
  struct Row {
    const char* text;
    std::vector<std::string> lines;
  };
  // Splitting happens at each "\n", so a trailing newline yields a trailing empty line and empty
  // text yields no lines; joining puts "\n" back between lines, so each row round-trips.
  const Row rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\n", {"a", ""}},
      {"\n", {"", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(SplitTextLines(row.text), row.lines);
    EXPECT_EQ(JoinTextLines(row.lines), row.text);
  }
  // A CR before LF is dropped, so CR LF splits like LF; joining does not restore the CR.
  EXPECT_EQ(SplitTextLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b", ""}));
}

}  // namespace
}  // namespace orvex::base
