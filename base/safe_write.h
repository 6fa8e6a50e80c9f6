// Replacing a file whole. A save writes a temporary file next to the target
// and renames it over the target only when every byte is on disk, so a full
// disk or a crash leaves either the old file or the new one, never a mix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orvex::base {

// Writes bytes to path through a temporary file in the same folder. An
// existing file keeps its permission bits; through a symbolic link the file
// it names is replaced and the link stays. A device or a pipe (/dev/stdout, a
// FIFO) has no file to replace and is written directly.
Status writeFileReplacing(const std::string& path, std::string_view bytes);

// Converts UTF-8 lines to CP932, each followed by CR LF, and writes them with
// writeFileReplacing. A line that CP932 cannot hold fails the whole write
// (BadData naming the file and the 1-based line) before anything is written.
Status writeCp932LinesReplacing(const std::string& path, const std::vector<std::string>& lines);

}  // namespace orvex::base
