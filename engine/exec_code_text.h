// The layout of the execution code text (ExecCodeText), known here once.
// The compiler writes it; the run preparation reads the data-file calls and
// filter calls out of it, and the windows and the CLI read cells out of the
// symbols' code words. Only the converter (code_words.cpp) turns it into
// CodeWords.
//
//   word      form               meaning
//   v s       letter + 3 hex     push / store signal cell
//   g t       letter + 3 hex     push / store internal cell (locals of inlined bodies)
//   c         letter + 3 hex     push constant cell: parameters from 000 up, literals from FFF down
//   p w       letter + 3 hex     indexed read / write from an array's first signal
//   @ %       letter + 3 hex     branch when the top is not > 0 / jump, relative step
//   #         "#" + 2 hex        operation; a block operation adds 3 hex: its state base
//   "name"    quoted file name   a data file; the word after it ("cXXX", its first cell)
//                                belongs to the run preparation, and the converter skips both
//   \         end mark
//
// A symbol's code is one such word ("v00A", "c003") or, for a string
// constant, its quoted file name. InitList lines are "vXXX=value".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvex::engine {

constexpr std::size_t kCellWordLength = 4;   // a letter and three hex digits
constexpr int kCellDigits = 3;
constexpr int kOperationDigits = 2;          // after "#"
constexpr std::size_t kOperationWordLength = 3;
constexpr std::size_t kAfterFileName = 4;    // the "cXXX" after a data file's closing quote
constexpr char kEndMarkLetter = '\\';

// Whether c begins a word of the text ("#", "@", "%" or a letter).
bool isWordLetter(char c);

// The cell a whole code word "<letter>XXX" names (a symbol's code), or -1
// when code is not exactly such a word.
int codeCell(std::string_view code, char letter);

// The three-digit field of the word starting at text[pos], or -1 when no
// such word starts there; letter 0 takes any word letter.
int wordFieldAt(std::string_view text, std::ptrdiff_t pos, char letter = 0);

// The operation number of a "#NN" word at text[pos], or -1.
int operationAt(std::string_view text, std::size_t pos);

// The state base of the block operation whose "#NN" stands at text[pos]:
// the three digits after it, or -1.
int operationOperandAt(std::string_view text, std::size_t pos);

// One InitList line "vXXX=value": the signal cell and the value's text.
struct InitialValue {
  int cell = -1;
  std::string_view value;
};
std::optional<InitialValue> parseInitialValue(std::string_view line);

}  // namespace orvex::engine
