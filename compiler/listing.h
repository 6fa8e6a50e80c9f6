// The monitor window's table listing: one line per token (token view) or per
// symbol (symbol view), in fixed columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compiler/token.h"

namespace orvex::compiler {

// Pads line with blanks until it is at least width characters long,
// counting a UTF-8 character as one.
void padTo(std::string& line, std::size_t width);

// The entry index right-aligned in 3 characters and a blank: "  7 ".
std::string listingIndex(std::size_t index);

// Token view line: index, page code, line number, kind from column 10, an
// optional "(scope)" and the text from column 19, e.g.
// "  0 0 1   IDENT    a" or "  5 0 3   IDENT    (2)x".
std::string tokenListingLine(std::size_t index, const Token& token);
std::vector<std::string> tokenListing(const TokenTable& tokens);

}  // namespace orvex::compiler
