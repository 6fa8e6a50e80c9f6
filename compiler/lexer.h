// The lexer: turns source lines into the compile's TokenTable, in two stages
// with the include expansion between them.
//
// scanLine runs once per source line. It rewrites the first "return" into
// "return=" (so "return x;" becomes an assignment to the name return), cuts
// a "//" comment, and appends raw tokens of kind "IDENT", "DIGIT", "HEX",
// "STRING", "LAND", "LOR", or "" for operator characters. Each prepared line
// also goes to the trace.
//
// classify runs once over the whole table: it merges a sign into the number
// after an operator, converts hexadecimal numbers to decimal "DIGIT" tokens,
// drops empty tokens and gives every token its final kind by its text.
//
// Lexical errors (4, 5, 6, 7, 8; "error 092", "error 009") are reported into
// the CompileResult and never stop the scan; the driver stops the compile
// after the front end when any was counted.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/compile_result.h"

namespace orvex::compiler {

// Error numbers of the lexer, for the numbered error lines.
constexpr int kErrorString = 4;     // unclosed string
constexpr int kErrorPoint = 5;      // a second "." in a number
constexpr int kErrorCharacter = 6;  // a character the language does not use, or "^^"
constexpr int kErrorTooLarge = 7;   // the token table is full
constexpr int kErrorLonePoint = 8;  // a "." on its own

// Final kind of a token text: an operator, a keyword or a built-in name; ""
// when the text is none of them. With userLimitAbs the unit has no limit and
// abs blocks, so those two names stay plain names.
std::string_view kindOfText(std::string_view text, bool userLimitAbs);

class Lexer {
 public:
  // Tokens go to result.tokens, errors and trace lines to result; input names
  // the pages for error lines and tells whether the unit reports userLimitAbs.
  Lexer(CompileResult& result, const CompileInput& input);

  // Scans one line (UTF-8, without its line break).
  void scanLine(int32_t lineCode, std::string_view line);

  // The three classifier passes over the whole table.
  void classify();

  // True once a token had to be refused because the table was full.
  bool overflowed() const { return overflowed_; }

 private:
  void append(std::string_view kind, std::string_view text, int32_t lineCode);

  CompileResult& result_;
  const CompileInput& input_;
  bool overflowed_ = false;
};

}  // namespace orvex::compiler
