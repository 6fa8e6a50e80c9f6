// Pure text helpers on file paths. None of them touches the disk; they split
// at "/" and compare exactly (case-sensitive).
#pragma once

#include <string>
#include <string_view>

namespace orvex::base {

// Text after the last "/"; the whole text when there is none.
std::string FileNamePart(std::string_view path);

// Text before the file-name part, with its trailing "/"; empty when there is no "/".
std::string FolderPart(std::string_view path);

// Name of a project's main source: in the file-name part the first ".wfp"
// becomes ".txt"; a file-name part without ".wfp" gets ".txt" appended.
std::string SourceNameOf(std::string_view projectPath);

// Gives the file-name part the extension ext (without the dot). A name that
// already holds "." + ext anywhere stays; a name without "." gets "." + ext;
// otherwise everything after the first "." of the name is replaced, so
// "a.b.c" becomes "a.ext". Dots in folder names are never touched.
std::string EnsureExtension(std::string_view path, std::string_view ext);

// path made absolute against the folder `base` (itself absolute) and cleaned
// of "." and ".." steps and doubled "/", by text alone: links are not
// followed and the file need not exist. An empty path stays empty.
std::string AbsolutePath(std::string_view path, std::string_view base);

}  // namespace orvex::base
