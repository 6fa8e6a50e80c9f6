// The monitor window's table listing: one line per token (token view) or per
// symbol (symbol view), in fixed columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compiler/symbol.h"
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

// Symbol view line: index, kind, the code from column 10, then "(scope)" or
// a blank from column 15, then the name, e.g. " 78 VAR   v001            y".
std::string symbolListingLine(std::size_t index, const Symbol& symbol);
std::vector<std::string> symbolListing(const SymbolList& symbols);

// The monitor's trace of CodeWords: each line starts with the address of
// its first word (4 hex digits) and two blanks; each word follows as a
// blank, its class letter and 3 hex digits ("#" with the operation number),
// then the name of the symbol it stands for ("(scope)" added inside an
// inlined procedure). An operand word shows as "_" and 4 hex digits. A line
// ends after 12 words, after a branch, after the call #022, and after a
// store that is followed by a push. The end mark ends the listing.
std::vector<std::string> codeWordListing(std::span<const uint16_t> words, const SymbolList& symbols);

}  // namespace orvex::compiler
