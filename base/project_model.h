// The project file as a list of text lines, and the project's files on disk.
//
// A project is a .wfp file of lines plus its source pages: the main sheet in
// SourceNameOf(project) and one file per additional page in the project's
// folder. Settings in the lines are found by text search ("#key=" anywhere in
// a line), never by parsing, and lines never move: a replaced line keeps its
// place, a new key goes to the end. The simulator window owns the open
// project's ProjectLines; the main window and the CLI use these functions on
// it.
//
// Texts in memory are UTF-8 with "\n" line breaks; the files are CP932 with
// CR LF after every line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n.h"
#include "base/status.h"

namespace orvex::base {

using ProjectLines = std::vector<std::string>;

// Value of the first line containing key: the text after the key on that
// line. With consume set the line is removed. When no line holds the key,
// the result is defaultValue, and without consume the line key + defaultValue
// is appended (so reading a missing setting adds it).
std::string GetLineValue(ProjectLines& lines, std::string_view key, std::string_view defaultValue,
                         bool consume = false);

// Like GetLineValue with consume set, but tells "absent" apart from any
// value, so no value can be mistaken for the end of the page lines.
std::optional<std::string> TakeLineValue(ProjectLines& lines, std::string_view key);

// Replaces the first line containing key, in place, by key + value; appends
// key + value when no line holds it.
void SetLineValue(ProjectLines& lines, std::string_view key, std::string_view value);

// Removes every line that begins with prefix.
void RemoveLinesWithPrefix(ProjectLines& lines, std::string_view prefix);

// The seven lines a new project starts with.
ProjectLines NewProjectLines();

// Takes the page lines out of the list, in order: every line containing "$";
// the page name is the text after its first "$".
std::vector<std::string> TakePageNames(ProjectLines& lines);

// Replaces the page lines by one "$" + caption line per page, in tab order,
// at the end of the list.
void WritePageLines(ProjectLines& lines, const std::vector<std::string>& captions);

// A placement value ("#topMain=" and the like) as a decimal integer: an
// optional sign and digits that fit 32 bits, nothing else.
std::optional<int> PlacementValue(std::string_view text);

// --- files ----------------------------------------------------------------

// Reads a project file (CP932; CR, LF or CR LF line ends).
Result<ProjectLines> LoadProjectLines(const std::string& path);

// Writes a project file, CR LF after every line. The file is replaced
// whole: a failed save leaves the old file as it was.
Status SaveProjectLines(const std::string& path, const ProjectLines& lines);

// Reads a source page into one UTF-8 text, lines joined by "\n" (no final
// "\n": the file's last line end does not start another line).
Result<std::string> LoadSourceText(const std::string& path);

// Writes a source page (lines split at "\n", a "\r" before it dropped),
// replacing the file whole like SaveProjectLines.
Status SaveSourceText(const std::string& path, std::string_view text);

// One source page as the project saves it.
struct PageText {
  std::string caption;  // file name in the project's folder
  std::string text;     // UTF-8, "\n" between lines
};

// Saves a whole project: rewrites the page lines from pages (tab order),
// writes the lines to projectPath, then the main sheet and every page into
// the project's folder under their captions. A page whose file is the
// project file or the main sheet fails the save before anything is written.
// Otherwise it stops at the first failure,
// whose Status names the file; files written before it stay written, and
// no file is ever left half-written.
Status SaveProjectFiles(const std::string& projectPath, ProjectLines& lines, const PageText& mainSheet,
                        const std::vector<PageText>& pages);

// Why `name` from a page line cannot become a page of the project at
// projectPath, next to the pages already open (their names): it is the
// project file itself, or the main sheet or an open page under another
// spelling ("./a.txt", a link). Nothing when it can. Saving such a page
// would write a page's text over the project or one file twice.
std::optional<std::string> pageNameProblem(const std::string& projectPath, const std::vector<std::string>& openPages,
                                           const std::string& name);

// The reasons pageNameProblem gives (untranslated; it returns them translated).
inline constexpr const char* kPageShownMessage = N_("既に同じ名前のファイルが表示されています");
inline constexpr const char* kPageIsProjectMessage = N_("プロジェクトファイル自身はページとして開けません");

// Splits an editor text into lines at "\n" (a "\r" before it is dropped).
// An empty text is no lines; "a\n" is "a" and an empty line, so that a text
// survives a save and a reload unchanged.
std::vector<std::string> SplitTextLines(std::string_view text);

// Joins lines with "\n" between them.
std::string JoinTextLines(const std::vector<std::string>& lines);

}  // namespace orvex::base
