// The offline reference: one self-contained HTML page (UTF-8, inline style,
// no external files) on the block language, every built-in, the project file
// and orvexs-cli. The built-in part is generated from the instruction set and
// the compiler's built-in table, so the page lists exactly what the compiler
// accepts; orvexs-cli prints it with `reference`, the desktop program writes
// it to a file and opens it.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace orvex::reference {

// The whole page.
std::string referencePage();

// Writes the page to path, replacing the file whole.
Status writeReferencePage(const std::string& path);

// A heading's text: the Japanese with the English beside it, or, when the
// program shows English, the English alone. Both as HTML (the Japanese is
// taken as it is, the English escaped).
std::string bilingual(std::string_view japanese, std::string_view english);

// Text as HTML: & < > " and ' replaced by their entities.
std::string htmlEscape(std::string_view text);

}  // namespace orvex::reference
