#include "compiler/listing.h"

#include "app/text_helpers.h"

namespace orvex::compiler {

void padTo(std::string& line, std::size_t width) {
  std::size_t characters = 0;
  for (char c : line) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;  // continuation bytes don't count
  }
  if (characters < width) line.append(width - characters, ' ');
}

std::string listingIndex(std::size_t index) { return app::BlankPadded(static_cast<int64_t>(index), 3) + " "; }

std::string tokenListingLine(std::size_t index, const Token& token) {
  std::string line = listingIndex(index);
  line += std::to_string(pageOf(token.lineCode)) + " " + std::to_string(lineOf(token.lineCode));
  padTo(line, 10);
  line += token.kind;
  padTo(line, 19);
  if (token.scope != 0) line += "(" + std::to_string(token.scope) + ")";
  line += token.text;
  return line;
}

std::vector<std::string> tokenListing(const TokenTable& tokens) {
  std::vector<std::string> lines;
  lines.reserve(tokens.count());
  for (std::size_t i = 0; i < tokens.count(); ++i) lines.push_back(tokenListingLine(i, tokens[i]));
  return lines;
}

}  // namespace orvex::compiler
