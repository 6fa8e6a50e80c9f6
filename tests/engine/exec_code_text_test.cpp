// Reading the execution code text's words: symbol codes, words inside a
// code text, operation words and InitList lines.
#include "engine/exec_code_text.h"

#include <gtest/gtest.h>

namespace orvex::engine {
namespace {

TEST(ExecCodeText, CellsOfSymbolCodes) {
  EXPECT_EQ(codeCell("v00A", 'v'), 10);
  EXPECT_EQ(codeCell("c003", 'c'), 3);
  EXPECT_EQ(codeCell("c003", 'v'), -1);        // another class
  EXPECT_EQ(codeCell("v00A1", 'v'), -1);       // not one word
  EXPECT_EQ(codeCell("\"a.txt\"", 'c'), -1);   // a string constant's code
  EXPECT_EQ(codeCell("vXYZ", 'v'), -1);
}

TEST(ExecCodeText, WordsAndOperationsInsideACodeText) {
  // c000 cFFE #40003 s001 : a filter call with its two constant words before it
  const std::string text = "c000cFFE#40003s001\\";
  EXPECT_EQ(wordFieldAt(text, 0, 'c'), 0);
  EXPECT_EQ(wordFieldAt(text, 4, 'c'), 0xFFE);
  EXPECT_EQ(wordFieldAt(text, 4, 'v'), -1);
  EXPECT_EQ(wordFieldAt(text, 14), 1);  // any letter
  EXPECT_EQ(wordFieldAt(text, -4), -1);
  EXPECT_EQ(operationAt(text, 8), 0x40);
  EXPECT_EQ(operationOperandAt(text, 8), 3);
  EXPECT_EQ(operationAt(text, 0), -1);
  EXPECT_EQ(operationOperandAt("#4", 0), -1);
}

TEST(ExecCodeText, InitialValueLines) {
  const std::optional<InitialValue> entry = parseInitialValue("v003=1.5");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->cell, 3);
  EXPECT_EQ(entry->value, "1.5");
  for (const char* bad : {"v003=", "v03=1", "c003=1", "v003:1", ""}) {
    EXPECT_FALSE(parseInitialValue(bad)) << bad;
  }
}

}  // namespace
}  // namespace orvex::engine
