// Name resolution rules and the two symbol lookups of the windows.
#include "compiler/symbol_table.h"

#include <gtest/gtest.h>

#include "compiler/builtins.h"

namespace orvex::compiler {
namespace {

// Each test gets a fresh CompileResult that registerBuiltins has filled; that leaves 78 entries,
// so the first symbol a test adds lands at index 78.
class SymbolTableTest : public ::testing::Test {
 protected:
  void SetUp() override { registerBuiltins(result); }
  CompileResult result;
};

TEST_F(SymbolTableTest, ResolveHandsOutCodesByWantedKindAndScope) {
  SymbolTable table(result);
  struct Row {
    SymbolRecord record;
    SymbolKind wanted;
    const char* code;
  };
  // Codes come from separate counters: v codes for variables of scope 0, g codes for locals of
  // another scope, codes from c000 upward for constants, and codes from cFFF downward for
  // literals; a record whose third field holds a quoted string takes that string as its code.
  Row rows[] = {
      {{"IDENT", "y", "", 0}, SymbolKind::Var, "v001"},
      {{"IDENT", "t", "", 3}, SymbolKind::Var, "g001"},  // a local of an inlined body
      {{"IDENT", "k", "", 0}, SymbolKind::Const, "c000"},
      {{"DIGIT", "0.5", "", 0}, SymbolKind::Digit, "cFFF"},
      {{"DIGIT", "2", "", 3}, SymbolKind::Digit, "cFFE"},
      {{"IDENT", "f", "\"a.txt\"", 0}, SymbolKind::String, "\"a.txt\""},
      {{"IDENT", "z", "", 0}, SymbolKind::Var, "v002"},
      {{"IDENT", "y", "", 0}, SymbolKind::Var, "v001"},    // found again
      {{"DIGIT", "0.5", "", 5}, SymbolKind::Digit, "cFFF"},  // literals are shared by every scope
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.record.text);
    const ResolveOutcome out = table.resolve(row.record, row.wanted, false);
    EXPECT_EQ(out.error, 0);
    EXPECT_EQ(row.record.code, row.code);
  }
  // Each counter holds the next number to hand out: two v codes leave 3, one g code leaves 2, one
  // constant leaves 1, and two literals leave 2.
  EXPECT_EQ(result.signalCounter, 3);
  EXPECT_EQ(result.internalCounter, 2);
  EXPECT_EQ(result.parameterCounter, 1);
  EXPECT_EQ(result.literalCounter, 2);
  // Seven entries are new, namely y, t, k, both literals, f and z; the repeated y and 0.5 reuse
  // the entries already made.
  EXPECT_EQ(table.count(), 78 + 7);
}

TEST_F(SymbolTableTest, LookupRules) {
  SymbolTable table(result);
  table.add(Symbol{SymbolKind::Var, "x", "g001", 2, 0, 0});
  table.add(Symbol{SymbolKind::Array, "buf", "v001", 0, 0, 0});
  table.add(Symbol{SymbolKind::Digit, "k", "cFFF", 4, 0, 0});
  EXPECT_EQ(table.lookup({"IDENT", "x", "", 2}), 78);
  // A variable matches only in its own scope, while arrays and literals match from any scope.
  EXPECT_EQ(table.lookup({"IDENT", "x", "", 0}), -1);  // another scope's local
  EXPECT_EQ(table.lookup({"IDENT", "buf", "", 7}), 79);  // arrays are global
  EXPECT_EQ(table.lookup({"DIGIT", "k", "", 9}), 80);    // so are constants
  // add stores the Digit symbol with scope 0 even though it was given scope 4.
  EXPECT_EQ(table[80].scope, 0);
  // lookupKind matches name and kind and ignores scope.
  EXPECT_EQ(table.lookupKind("buf", SymbolKind::Array), 79);
  EXPECT_EQ(table.lookupKind("buf", SymbolKind::Var), -1);
  EXPECT_EQ(table.lookupInScope("x", 2), 78);
}

TEST_F(SymbolTableTest, ResolveErrors) {
  SymbolTable table(result);
  // A COMMA record cannot be resolved and gives 307; an unknown identifier in scope 2 gives 308,
  // and with the third argument true it gives 411 instead.
  SymbolRecord odd{"COMMA", ",", "", 0};
  EXPECT_EQ(table.resolve(odd, SymbolKind::Const, false).error, 307);
  SymbolRecord local{"IDENT", "q", "", 2};
  EXPECT_EQ(table.resolve(local, SymbolKind::Const, false).error, 308);
  SymbolRecord call{"IDENT", "g", "", 2};
  EXPECT_EQ(table.resolve(call, SymbolKind::Const, true).error, 411);
  // "return" is never looked up; it marks whose locals auxfunc reads
  SymbolRecord ret{"IDENT", "return", "", 6};
  const ResolveOutcome out = table.resolve(ret, SymbolKind::Var, false);
  // "return" gets no entry and no error; resolve only keeps its scope for returnScope.
  EXPECT_EQ(out.index, -1);
  EXPECT_EQ(out.error, 0);
  EXPECT_EQ(table.returnScope(), 6);

  // Together the counters reach 4096, the number of three-hex-digit codes, so no code is left for
  // a new literal and resolve gives 903.
  result.parameterCounter = 2000;
  result.literalCounter = 2096;
  SymbolRecord one{"DIGIT", "1", "", 0};
  EXPECT_EQ(table.resolve(one, SymbolKind::Digit, false).error, 903);
}

TEST_F(SymbolTableTest, FullTableIsReported) {
  SymbolTable table(result);
  // The loop fills every slot from the end of the builtins up to kMaxSymbols, and add must succeed
  // each time.
  for (std::size_t i = result.symbols.count(); i < kMaxSymbols; ++i) {
    ASSERT_TRUE(table.add(Symbol{SymbolKind::Var, "s" + std::to_string(i), "v001", 0, 0, 0}));
  }
  SymbolRecord extra{"IDENT", "one_more", "", 0};
  const ResolveOutcome out = table.resolve(extra, SymbolKind::Var, false);
  // When the table is full, resolve reports kErrorSymbolTableFull with no index and the count
  // stays at kMaxSymbols.
  EXPECT_EQ(out.error, kErrorSymbolTableFull);
  EXPECT_EQ(out.index, -1);
  EXPECT_EQ(result.symbols.count(), kMaxSymbols);
}

TEST_F(SymbolTableTest, ConstValue) {
  SymbolTable table(result);
  table.add(Symbol{SymbolKind::Digit, "n", "cFFF", 0, 0, 0});
  result.ConstTable[0xFFF] = 7.9f;
  // A whole number is read as it stands, a fractional one gives -1, a constant name gives its
  // ConstTable value cut to an int (7.9 becomes 7), and an unknown name gives -1.
  EXPECT_EQ(table.constValue("12"), 12);
  EXPECT_EQ(table.constValue("2.5"), -1);
  EXPECT_EQ(table.constValue("n"), 7);
  EXPECT_EQ(table.constValue("m"), -1);
}

TEST_F(SymbolTableTest, WindowLookups) {
  SymbolTable table(result);
  table.add(Symbol{SymbolKind::Var, "y", "v00A", 0, 0, 0});
  table.add(Symbol{SymbolKind::Var, "t", "g00A", 2, 0, 0});
  table.add(Symbol{SymbolKind::Const, "gain", "c003", 0, 0, 0});
  // SymbolNameByCode matches the numeric part of the code, 0x00A = 10, and gives "" when no symbol
  // of that kind has it.
  EXPECT_EQ(SymbolNameByCode(result.symbols, SymbolKind::Var, 10), "y");
  EXPECT_EQ(SymbolNameByCode(result.symbols, SymbolKind::Const, 3), "gain");
  EXPECT_EQ(SymbolNameByCode(result.symbols, SymbolKind::Const, 4), "");
  EXPECT_EQ(SymbolNumberByName(result.symbols, SymbolKind::Var, "y", 0), 10);
  // A local is found only in its own scope, and a failed search gives 0 rather than -1.
  EXPECT_EQ(SymbolNumberByName(result.symbols, SymbolKind::Var, "t", 2), 10);
  EXPECT_EQ(SymbolNumberByName(result.symbols, SymbolKind::Var, "t", 0), 0);
}

TEST(NumberText, StrictParse) {
  double v = 0;
  // A sign, a leading point and a trailing point are accepted; a second point, a lone sign and an
  // exponent are refused.
  EXPECT_TRUE(parseNumberStrict("-2", v));
  EXPECT_EQ(v, -2.0);
  EXPECT_TRUE(parseNumberStrict(".5", v));
  EXPECT_EQ(v, 0.5);
  EXPECT_TRUE(parseNumberStrict("3.", v));
  EXPECT_EQ(v, 3.0);
  EXPECT_FALSE(parseNumberStrict("1.2.3", v));
  EXPECT_FALSE(parseNumberStrict("-", v));
  EXPECT_FALSE(parseNumberStrict("1e3", v));
  // hex3 keeps only the low three hex digits, so 4101 becomes 005.
  EXPECT_EQ(hex3(10), "00A");
  EXPECT_EQ(hex3(4096 + 5), "005");
  // codeNumber reads the hex after the first character, 0x01A = 26, and gives -1 for an empty
  // code.
  EXPECT_EQ(codeNumber("v01A"), 26);
  EXPECT_EQ(codeNumber(""), -1);
}

}  // namespace
}  // namespace orvex::compiler
