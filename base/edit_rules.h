// The text rules behind the source editors and the main window's caption:
// search and replace, automatic indentation, comment ranges, the jump from
// a compiler message to its source line, the caret text and the shortened
// project path. Pure functions on UTF-16 text (the editor's own units), so
// positions handed back apply to the editor unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::base {

struct FindOptions {
  bool matchCase = false;
  bool wholeWord = false;  // the match may not touch a letter, digit or "_"
  bool down = true;
};

// First match of what that starts at from or later and ends at to or
// earlier; -1 when there is none (also for an empty what).
int findIn(std::u16string_view text, std::u16string_view what, int from, int to, const FindOptions& options);

// The next match from a selection, as the find dialog searches:
// downward from the selection start (one further when the selection is not
// empty, so a selected match is passed over) to the end of the text;
// upward the last match that ends at the selection start or before it, none
// when the selection starts at 0. -1 when there is no match.
int findFromSelection(std::u16string_view text, std::u16string_view what, int selStart, int selLength,
                      const FindOptions& options);

// Replaces every match from the start to the end, going on after each
// inserted replacement (so "a" -> "aa" doubles every "a" once). The
// direction option plays no part. Returns the number of replacements.
int replaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with, const FindOptions& options);

// Text to insert after Return: the previous line's leading blanks and tabs,
// plus one tab when the first other character of that line is "{".
std::u16string indentationAfter(std::u16string_view previousLine);

// Index of the first "//" in a line, or -1: the comment runs from there to
// the end of the line.
int commentStart(std::u16string_view line);

// Status-bar text for a 0-based caret line and column: "行: 3: 7" (English "Ln: 3: 7").
std::u16string caretText(int line, int column);

// The project path as the caption shows it in a window of the given width:
// L = (width - 355) / 6 characters; a longer path keeps its last L - 3
// characters behind "..."; L <= 0 gives an empty text.
std::u16string shortenPath(std::u16string_view path, int windowWidth);

// Where a message-pane line points. tab indexes captions (main sheet first).
// line is the 1-based source line, or empty when the line names a tab but
// carries no readable number (numberText then holds what was found).
struct ErrorTarget {
  int tab = 0;
  std::optional<int> line;
  std::u16string numberText;
};

// A line that holds "*error_" and a tab's caption points at the first such
// tab in tab order; the line number is written between the first "の" after
// that caption and the first "行" after it ("*error_004 main.txt の12行目: ..."),
// or, with the texts in English, after " line " right behind the caption up
// to the next ": " ("*error_004 main.txt line 12: ..."), as the catalogue
// words the compiler's position text.
std::optional<ErrorTarget> errorTarget(std::u16string_view messageLine, const std::vector<std::u16string>& captions);

}  // namespace orvex::base
