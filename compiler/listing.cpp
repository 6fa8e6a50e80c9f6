/*
 * Turns the compile's tables into fixed-column text listings. Token and symbol lines start with a
 * padded index, and padTo pads their columns by characters, not bytes. codeWordListing sorts each
 * 16-bit code word into a class by its value range, then names the word by looking up the symbol
 * whose code text matches. It groups the words into lines, each opening with the hex address of
 * its first word.
 */
#include "compiler/listing.h"

#include <unordered_map>

#include "base/hex_text.h"
#include "base/text_helpers.h"

namespace orvex::compiler {

void padTo(std::string& line, std::size_t width) {
  std::size_t characters = 0;
  for (char c : line) {
    // A UTF-8 character adds exactly one byte that is not 10xxxxxx, so "あ" (3 bytes) counts as 1
    // and Japanese names keep the columns aligned.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;  // continuation bytes don't count
  }
  if (characters < width) line.append(width - characters, ' ');
}

std::string listingIndex(std::size_t index) { return base::BlankPadded(static_cast<int64_t>(index), 3) + " "; }

std::string tokenListingLine(std::size_t index, const Token& token) {
  std::string line = listingIndex(index);
  line += std::to_string(pageOf(token.lineCode)) + " " + std::to_string(lineOf(token.lineCode));
  padTo(line, 10);
  line += token.kind;
  padTo(line, 19);
  // A non-zero scope is shown in parentheses just before the text, so it does not shift the
  // columns.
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

namespace orvex::compiler {

namespace {

std::string hexDigits(uint32_t value, int width) { return base::HexDigits(value, width); }

// The class letter of a word by its range, and the letter of the symbol
// code it refers to (a store names the signal it stores into).
struct WordClass {
  char letter;
  char symbolLetter;  // 0: refers to no symbol
};

// The range sets the letter, and the low 12 bits become the operand. Word 0x3005 lists as "p005"
// and takes its name from the symbol coded "v005".
WordClass classOf(uint16_t w) {
  if (w < 0x2000) return {'v', 'v'};
  if (w < 0x3000) return {'g', 'g'};
  if (w < 0x4000) return {'p', 'v'};
  if (w < 0x6000) return {'c', 'c'};
  if (w < 0x8000) return {'s', 'v'};
  if (w < 0x9000) return {'t', 'g'};
  if (w < 0xA000) return {'w', 'v'};
  if (w < 0xC000) return {'@', 0};
  if (w < 0xE000) return {'%', 0};
  return {'#', '#'};
}

}  // namespace

std::string symbolListingLine(std::size_t index, const Symbol& symbol) {
  std::string line = listingIndex(index);
  line += symbolKindName(symbol.kind);
  padTo(line, 10);
  line += symbol.code;
  padTo(line, 15);
  line += symbol.scope != 0 ? "(" + std::to_string(symbol.scope) + ")" : " ";
  line += symbol.name;
  return line;
}

std::vector<std::string> symbolListing(const SymbolList& symbols) {
  std::vector<std::string> lines;
  lines.reserve(symbols.count());
  for (std::size_t i = 0; i < symbols.count(); ++i) lines.push_back(symbolListingLine(i, symbols[i]));
  return lines;
}

std::vector<std::string> codeWordListing(std::span<const uint16_t> words, const SymbolList& symbols) {
  // First symbol per code text, so a word finds its name in one probe.
  std::unordered_map<std::string, const Symbol*> byCode;
  // emplace does not replace an existing key, so a code shared by several symbols keeps the first.
  for (const Symbol& s : symbols) byCode.emplace(s.code, &s);
  auto nameOf = [&](char letter, uint32_t number, int digits) -> std::string {
    if (letter == 0) return {};
    // The key is the letter followed by the operand in hex, for example "v005" or "#2D".
    auto it = byCode.find(std::string(1, letter) + hexDigits(number, digits));
    if (it == byCode.end()) return {};
    const Symbol& s = *it->second;
    return s.scope != 0 ? s.name + "(" + std::to_string(s.scope) + ")" : s.name;
  };

  std::vector<std::string> lines;
  std::string line;
  int inLine = 0;
  // A word 0xFFFF ends the listing, even when more words follow it.
  for (std::size_t i = 0; i < words.size() && words[i] != 0xFFFF; ++i) {
    if (inLine == 0) line = hexDigits(static_cast<uint32_t>(i), 4) + "  ";
    const uint16_t w = words[i];
    const WordClass cls = classOf(w);
    if (cls.letter == '#') {
      const uint32_t op = w & 0xFFu;
      line += " #" + hexDigits(op, 3) + nameOf('#', op, 2);
      // Op numbers above 44 take the next word as their operand, shown as "_XXXX". For example,
      // 0xE02D (op 45) does. That operand word counts toward the 12 words of the line.
      if (op > 44 && i + 1 < words.size() && words[i + 1] != 0xFFFF) {
        ++i;
        ++inLine;
        line += " _" + hexDigits(words[i], 4);
      }
    } else {
      line += std::string(" ") + cls.letter + hexDigits(w & 0xFFFu, 3) + nameOf(cls.symbolLetter, w & 0xFFFu, 3);
    }
    ++inLine;
    // A word in 0x6000..0x6FFF followed by a word below 0xA000 ends its line.
    const bool storeBeforePush = w >= 0x6000 && w < 0x7000 && i + 1 < words.size() && words[i + 1] < 0xA000;
    // A line ends after 12 words, after an '@' word, after the word 0xE022, or at such a store.
    if (inLine >= 12 || cls.letter == '@' || w == 0xE022 || storeBeforePush) {
      lines.push_back(line);
      inLine = 0;
    }
  }
  // Flushes the last line when it holds fewer words than a full one.
  if (inLine > 0) lines.push_back(line);
  return lines;
}

}  // namespace orvex::compiler
