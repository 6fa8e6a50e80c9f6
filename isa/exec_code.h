// Reading the execution code text the compiler writes (ExecCodeText) into
// the 16-bit CodeWords the simulator and the unit execute.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "isa/instruction_set.h"

namespace orvex::isa {

// Converts ExecCodeText into CodeWords (the vector is replaced). Returns the
// number of words written, the end mark not counted. On a fault it returns
// zero or below: the negated word count for a character that cannot start a
// word, for a text without its closing backslash or quote, for more than
// kMaxCodeWords words and for a filter call with fewer than two words before
// it; -1 for a character inside a word that is not a hexadecimal digit.
// CodeWords always ends with the end mark, after the words converted so far.
int convertExecCode(std::string_view ExecCodeText, std::vector<uint16_t>& CodeWords);

// Word base of a code-word letter ('v', 'g', ... '#'); false when `ch` is
// not one.
bool letterBase(char ch, uint16_t& base);

}  // namespace orvex::isa
