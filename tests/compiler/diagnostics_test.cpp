/*
 * Checks how diagnostic lines find their source from a line code. code / 65536 picks the sheet (0
 * the main sheet, 1 to N the pages from the last, above N the include list), and code % 65536
 * picks the line; the error number is padded to three digits. Writing a line and counting it are
 * separate steps. The once-per-line reporter mutes any line number not above the last one
 * reported, whatever its page.
 */
#include "compiler/diagnostics.h"

#include <gtest/gtest.h>

namespace orvex::compiler {
namespace {

CompileInput threePages() {
  CompileInput input;
  input.mainSheet.caption = "demo.txt";
  input.pageSheets = {{"first.txt", ""}, {"second.txt", ""}};  // codes 2 and 1
  input.projectFolder = "/work/demo/";
  return input;
}

TEST(Diagnostics, NumberedLineNamesThePageAndTheLine) {
  CompileInput input = threePages();
  CompileResult result;
  result.includeList = {"/work/demo/lib.txt"};
  struct Row {
    int number;
    int32_t lineCode;
    const char* expected;
  };
  const Row rows[] = {
      {4, 0 * 65536 + 3, "*error_004 demo.txt の3行目: msg"},
      {449, 1 * 65536 + 12, "*error_449 second.txt の12行目: msg"},
      {39, 2 * 65536 + 1, "*error_039 first.txt の1行目: msg"},
      {1000, 3 * 65536 + 7, "*error_1000 参照ファイル /work/demo/lib.txt の7行目: msg"},
      {6, 0, "*error_006 demo.txt の0行目: msg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(errorLine(input, result, row.number, row.lineCode, "msg"), row.expected);
  }
  // writeErrorLine only appends, while reportError appends and counts, so the two calls leave two
  // lines and a count of one.
  writeErrorLine(result, input, 5, 65536 + 2, "x");
  EXPECT_EQ(result.errorCount, 0);  // the writer leaves the count to the caller
  reportError(result, input, 5, 65536 + 2, "x");
  EXPECT_EQ(result.errorCount, 1);
  EXPECT_EQ(result.messages.size(), 2u);
}

TEST(Diagnostics, OneErrorPerLineComparesLineNumbersOnly) {
  CompileInput input = threePages();
  CompileResult result;
  struct Step {
    int32_t lineCode;
    bool reported;
  };
  const Step steps[] = {
      {5, true},              // main sheet line 5
      {5, false},             // same line again: muted
      {3, false},             // an earlier line: muted
      {6, true},
      {1 * 65536 + 6, false},  // another page, same line number: muted as well
      {2 * 65536 + 9, true},
  };
  int expectedCount = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.lineCode);
    EXPECT_EQ(reportErrorOncePerLine(result, input, 307, step.lineCode, "m"), step.reported);
    if (step.reported) ++expectedCount;
    EXPECT_EQ(result.errorCount, expectedCount);
    EXPECT_EQ(result.messages.size(), static_cast<std::size_t>(expectedCount));
  }
  // Only the line number of 2 * 65536 + 9 is kept, not its page.
  EXPECT_EQ(result.lastErrorLine, 9);
}

}  // namespace
}  // namespace orvex::compiler
