#include "compiler/listing.h"

#include <gtest/gtest.h>

namespace orvex::compiler {
namespace {

TEST(Listing, TokenViewColumns) {
  struct Row {
    std::size_t index;
    Token token;
    const char* expected;
  };
  const Row rows[] = {
      {0, {"IDENT", "a", 1, 0}, "  0 0 1   IDENT    a"},
      {12, {"SEMICLN", ";", 2 * 65536 + 34, 0}, " 12 2 34  SEMICLN  ;"},
      {5, {"IDENT", "x", 3, 2}, "  5 0 3   IDENT    (2)x"},
      {1234, {"STRING", "表.csv", 1 * 65536 + 10000, 0}, "1234 1 10000STRING 表.csv"},
      {7, {"", "", 65535, 0}, "  7 0 65535        "},
      {8, {"IDENT", "ソ", 1, 0}, "  8 0 1   IDENT    ソ"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(tokenListingLine(row.index, row.token), row.expected);
  }
  TokenTable table;
  table.push({"PROC", "proc", 1, 0});
  table.push({"BEGIN", "{", 1, 0});
  EXPECT_EQ(tokenListing(table), (std::vector<std::string>{"  0 0 1   PROC     proc", "  1 0 1   BEGIN    {"}));
}

TEST(Listing, PaddingCountsCharactersNotBytes) {
  std::string line = "表a";
  padTo(line, 4);
  EXPECT_EQ(line, "表a  ");
  padTo(line, 2);
  EXPECT_EQ(line, "表a  ");
}

}  // namespace
}  // namespace orvex::compiler
