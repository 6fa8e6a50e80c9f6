// Text files at the program's edge. Project files, source pages, included
// sources and data files are CP932 (Shift-JIS) on disk with CR LF line ends;
// inside the program every text is UTF-8. These functions convert on the way
// in and out, through iconv's "CP932".
//
// Reading accepts CR, LF or CR LF as a line end; a final line end does not
// start another line. Writing puts CR LF after every line, the last included.
// A byte sequence that is not CP932, or a character that CP932 cannot hold,
// fails the whole operation with a Status naming the file and the line: the
// program never guesses a character or drops one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orvex::base {

// Pure conversions, for texts that do not come from a file (device frames).
// A failure is BadData, its message naming the byte offset and the bytes or
// the character that could not be converted.
Result<std::string> cp932ToUtf8(std::string_view bytes);
Result<std::string> utf8ToCp932(std::string_view text);

// Length in bytes of the UTF-8 character starting at text[at] (1 to 4), or 0
// when the bytes there are not one (a stray continuation byte, an overlong
// form, an encoded surrogate, a sequence cut off by the end).
// REQUIRES: at < text.size()
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// Splits at CR LF, CR or LF. "" is no lines; "a\r\n" is one line; "a\r\n\r\n"
// is "a" and "". Safe on CP932 bytes too: no trail byte is a CR or an LF.
std::vector<std::string> splitLineEnds(std::string_view text);

// Project files, pages and included sources are small: a file beyond this
// (or an endless one such as /dev/zero named as a page) is refused rather
// than read into memory.
constexpr std::size_t kMaxTextFileBytes = std::size_t{16} << 20;

// The lines of a CP932 file, as UTF-8. A missing file gives NotFound; a
// folder, a file above kMaxTextFileBytes or a read failure IoError; bytes
// that are not CP932 BadData, naming the file and the 1-based line.
Result<std::vector<std::string>> readTextLines(const std::string& path);

// The whole file as one UTF-8 text, lines joined with "\n" (no final "\n").
Result<std::string> readText(const std::string& path);

// Writes the lines in CP932, each followed by CR LF. Every line is converted
// before the file is opened, so a line that cannot be written (BadData,
// naming the line) leaves an existing file untouched.
Status writeTextLines(const std::string& path, const std::vector<std::string>& lines);

// Writes an editor text: split at "\n" (a "\r" before it dropped), so "a\n"
// is "a" and an empty line and reads back as the same text; "" is no lines.
Status writeText(const std::string& path, std::string_view text);

}  // namespace orvex::base
