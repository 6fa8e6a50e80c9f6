// Name resolution rules and the two symbol lookups of the windows.
#include "compiler/symbol_table.h"

#include <gtest/gtest.h>

#include "compiler/builtins.h"

namespace orvex::compiler {
namespace {

class SymbolTableTest : public ::testing::Test {
 protected:
  void SetUp() override { registerBuiltins(result); }
  CompileResult result;
};

TEST_F(SymbolTableTest, ResolveHandsOutCodesByWantedKindAndScope) {
  SymbolTable table(result);
  struct Row {
    SymbolRecord record;
    const char* wanted;
    const char* code;
  };
  Row rows[] = {
      {{"IDENT", "y", "", 0}, "VAR", "v001"},
      {{"IDENT", "t", "", 3}, "VAR", "g001"},  // a local of an inlined body
      {{"IDENT", "k", "", 0}, "CONST", "c000"},
      {{"DIGIT", "0.5", "", 0}, "DIGIT", "cFFF"},
      {{"DIGIT", "2", "", 3}, "DIGIT", "cFFE"},
      {{"IDENT", "f", "\"a.txt\"", 0}, "STRING", "\"a.txt\""},
      {{"IDENT", "z", "", 0}, "VAR", "v002"},
      {{"IDENT", "y", "", 0}, "VAR", "v001"},    // found again
      {{"DIGIT", "0.5", "", 5}, "DIGIT", "cFFF"},  // literals are shared by every scope
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.record.text);
    const ResolveOutcome out = table.resolve(row.record, row.wanted, false);
    EXPECT_EQ(out.error, 0);
    EXPECT_EQ(row.record.code, row.code);
  }
  EXPECT_EQ(result.signalCounter, 3);
  EXPECT_EQ(result.internalCounter, 2);
  EXPECT_EQ(result.parameterCounter, 1);
  EXPECT_EQ(result.literalCounter, 2);
  EXPECT_EQ(table.count(), 78 + 7);
}

TEST_F(SymbolTableTest, LookupRules) {
  SymbolTable table(result);
  table.add(Symbol{"VAR", "x", "g001", 2, 0, 0});
  table.add(Symbol{"ARRAY", "buf", "v001", 0, 0, 0});
  table.add(Symbol{"DIGIT", "k", "cFFF", 4, 0, 0});
  EXPECT_EQ(table.lookup({"IDENT", "x", "", 2}), 78);
  EXPECT_EQ(table.lookup({"IDENT", "x", "", 0}), -1);  // another scope's local
  EXPECT_EQ(table.lookup({"IDENT", "buf", "", 7}), 79);  // arrays are global
  EXPECT_EQ(table.lookup({"DIGIT", "k", "", 9}), 80);    // so are constants
  EXPECT_EQ(table[80].scope, 0);
  EXPECT_EQ(table.lookupKind("buf", "ARRAY"), 79);
  EXPECT_EQ(table.lookupKind("buf", "VAR"), -1);
  EXPECT_EQ(table.lookupInScope("x", 2), 78);
}

TEST_F(SymbolTableTest, ResolveErrors) {
  SymbolTable table(result);
  SymbolRecord odd{"COMMA", ",", "", 0};
  EXPECT_EQ(table.resolve(odd, "CONST", false).error, 307);
  SymbolRecord local{"IDENT", "q", "", 2};
  EXPECT_EQ(table.resolve(local, "CONST", false).error, 308);
  SymbolRecord call{"IDENT", "g", "", 2};
  EXPECT_EQ(table.resolve(call, "CONST", true).error, 411);
  // "return" is never looked up; it marks whose locals auxfunc reads
  SymbolRecord ret{"IDENT", "return", "", 6};
  const ResolveOutcome out = table.resolve(ret, "VAR", false);
  EXPECT_EQ(out.index, -1);
  EXPECT_EQ(out.error, 0);
  EXPECT_EQ(table.returnScope(), 6);

  result.parameterCounter = 2000;
  result.literalCounter = 2096;
  SymbolRecord one{"DIGIT", "1", "", 0};
  EXPECT_EQ(table.resolve(one, "DIGIT", false).error, 903);
}

TEST_F(SymbolTableTest, FullTableIsReported) {
  SymbolTable table(result);
  for (std::size_t i = result.symbols.count(); i < kMaxSymbols; ++i) {
    ASSERT_TRUE(table.add(Symbol{"VAR", "s" + std::to_string(i), "v001", 0, 0, 0}));
  }
  SymbolRecord extra{"IDENT", "one_more", "", 0};
  const ResolveOutcome out = table.resolve(extra, "VAR", false);
  EXPECT_EQ(out.error, kErrorSymbolTableFull);
  EXPECT_EQ(out.index, -1);
  EXPECT_EQ(result.symbols.count(), kMaxSymbols);
}

TEST_F(SymbolTableTest, ConstValue) {
  SymbolTable table(result);
  table.add(Symbol{"DIGIT", "n", "cFFF", 0, 0, 0});
  result.ConstTable[0xFFF] = 7.9f;
  EXPECT_EQ(table.constValue("12"), 12);
  EXPECT_EQ(table.constValue("2.5"), -1);
  EXPECT_EQ(table.constValue("n"), 7);
  EXPECT_EQ(table.constValue("m"), -1);
}

TEST_F(SymbolTableTest, WindowLookups) {
  SymbolTable table(result);
  table.add(Symbol{"VAR", "y", "v00A", 0, 0, 0});
  table.add(Symbol{"VAR", "t", "g00A", 2, 0, 0});
  table.add(Symbol{"CONST", "gain", "c003", 0, 0, 0});
  EXPECT_EQ(SymbolNameByCode(result.symbols, "VAR", 10), "y");
  EXPECT_EQ(SymbolNameByCode(result.symbols, "CONST", 3), "gain");
  EXPECT_EQ(SymbolNameByCode(result.symbols, "CONST", 4), "");
  EXPECT_EQ(SymbolNumberByName(result.symbols, "VAR", "y", 0), 10);
  EXPECT_EQ(SymbolNumberByName(result.symbols, "VAR", "t", 2), 10);
  EXPECT_EQ(SymbolNumberByName(result.symbols, "VAR", "t", 0), 0);
}

TEST(NumberText, StrictParse) {
  double v = 0;
  EXPECT_TRUE(parseNumberStrict("-2", v));
  EXPECT_EQ(v, -2.0);
  EXPECT_TRUE(parseNumberStrict(".5", v));
  EXPECT_EQ(v, 0.5);
  EXPECT_TRUE(parseNumberStrict("3.", v));
  EXPECT_EQ(v, 3.0);
  EXPECT_FALSE(parseNumberStrict("1.2.3", v));
  EXPECT_FALSE(parseNumberStrict("-", v));
  EXPECT_FALSE(parseNumberStrict("1e3", v));
  EXPECT_EQ(hex3(10), "00A");
  EXPECT_EQ(hex3(4096 + 5), "005");
  EXPECT_EQ(codeNumber("v01A"), 26);
  EXPECT_EQ(codeNumber(""), -1);
}

}  // namespace
}  // namespace orvex::compiler
