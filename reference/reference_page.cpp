/*
 * Builds the whole reference page as one HTML string and writes it to a file. referencePage emits
 * the head with an inline style sheet, then a navigation list of every language topic, every
 * built-in group and the fixed sections, then languageSection, builtinSection, projectSection and
 * cliSection in that order. The built-in tables are driven by the compiler's built-in table and
 * the instruction set's cell counts, joined to the hand-written notes by the built-in's name. Text
 * goes through bilingual and htmlEscape, and base::CurrentLanguage is read at each call: English
 * gives English text alone, otherwise the Japanese comes first with the English in a span of class
 * "en".
 */
#include "reference/reference_page.h"

#include <array>
#include <vector>

#include "base/i18n.h"
#include "base/safe_write.h"
#include "cli/usage.h"
#include "compiler/builtins.h"
#include "isa/instruction_set.h"
#include "reference/builtin_notes.h"
#include "reference/language_section.h"

namespace orvex::reference {

namespace {

// callHtml treats every built-in numbered from 0 up to and including this value as an operator. It
// writes these as their symbol between or before their operands, so this relies on the operators
// taking the lowest numbers.
constexpr int kLastOperator = isa::opMod;  // the operators are written as symbols, not called

// The class names here are the ones the generators write: en in bilingual and columnTitle, lit and
// file in callHtml, num, call and example cells in builtinRow, and index in builtinSection.
// Renaming a class on one side alone silently drops its styling.
constexpr const char* kStyle = R"(
body { font-family: "Noto Sans CJK JP", "Noto Sans JP", sans-serif; margin: 2em auto; max-width: 72em;
       padding: 0 1em; line-height: 1.5; color: #222; }
h1 { border-bottom: 2px solid #467; padding-bottom: .2em; }
h2 { border-bottom: 1px solid #9ab; margin-top: 2em; }
h3 { margin-top: 1.5em; }
.en { color: #667; font-weight: normal; font-size: .85em; }
code, pre { font-family: "Noto Sans Mono CJK JP", monospace; }
pre { background: #f4f6f8; border: 1px solid #dde; padding: .6em .8em; overflow-x: auto; }
table { border-collapse: collapse; width: 100%; margin: .5em 0 1em; }
th, td { border: 1px solid #ccd; padding: .25em .5em; vertical-align: top; text-align: left; }
th { background: #eef1f4; }
td.num { text-align: right; white-space: nowrap; }
td.call, td.example { white-space: nowrap; }
.lit { text-decoration: underline; }
.file { font-style: italic; }
nav ul { columns: 2; }
.index a { margin-right: .6em; white-space: nowrap; }
)";

// The tag goes in unescaped and the text goes through bilingual, so heading("h2", "文",
// "Statements") gives "<h2>文 <span class="en">Statements</span></h2>" in Japanese mode.
std::string heading(const char* tag, std::string_view japanese, std::string_view english) {
  return std::string("<") + tag + ">" + bilingual(japanese, english) + "</" + tag + ">\n";
}

// A table's column title: the English under the Japanese, or the English alone.
std::string columnTitle(std::string_view japanese, std::string_view english, const char* gap = " ") {
  // The builtin tables pass gap "<br>" so the English stacks under the Japanese in narrow columns.
  // The two-column tables keep the default space. Only the English is escaped, so the Japanese
  // literals passed in must hold no markup characters.
  if (base::CurrentLanguage() == base::Language::English) return "<th>" + htmlEscape(english) + "</th>";
  return "<th>" + std::string(japanese) + gap + "<span class=\"en\">" + htmlEscape(english) + "</span></th>";
}

// Arguments that must be a number written directly: the size argument, the
// rows of mulMatV and both sizes of cic.
bool isLiteralArgument(const compiler::BuiltinInfo& info, int32_t position) {
  // Positions count from 1, which is why callHtml passes i + 1. The size argument is checked first
  // and wins for every rule. Matrix marks only position 3. Cic marks positions 2 and 3, so in a
  // cic call with three or more names the second and third are underlined.
  if (position == info.sizeArg) return true;
  if (info.rule == compiler::CallRule::Matrix) return position == 3;
  if (info.rule == compiler::CallRule::Cic) return position == 2 || position == 3;
  return false;
}

// The call as written in a program, the literal-size and data-file arguments
// marked, from the compiler's call rules.
std::string callHtml(int n, const BuiltinNote* note) {
  // n must lie in [0, kBuiltinCount), since it indexes the compiler's table directly.
  const compiler::BuiltinInfo& info = compiler::kBuiltins[static_cast<std::size_t>(n)];
  const std::string name = htmlEscape(info.name);
  std::vector<std::string_view> args;
  // Without a note there are no argument names, so an operator is shown as its bare symbol and any
  // other built-in as "name()".
  if (note != nullptr) args = argumentNames(*note);
  if (n <= kLastOperator) {
    // Operator form depends only on how many operand names the note lists: one gives prefix form,
    // for example "!" with "x" as "!x". Two give infix form such as "a + b". Any other count falls
    // back to the symbol alone.
    if (args.size() == 1) return "<code>" + name + htmlEscape(args[0]) + "</code>";
    if (args.size() == 2) return "<code>" + htmlEscape(args[0]) + " " + name + " " + htmlEscape(args[1]) + "</code>";
    return "<code>" + name + "</code>";
  }
  // The data-file name is taken to be the last listed argument, so the italic mark lands correctly
  // only if the note lists every argument.
  const bool takesFile = info.dataFile || info.rule == compiler::CallRule::FileInput;
  std::string html = "<code>" + name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) html += ", ";
    // Converted to a 1-based position so that it compares directly with the compiler's sizeArg and
    // the positions isLiteralArgument hard-codes.
    const bool literal = isLiteralArgument(info, static_cast<int32_t>(i + 1));
    const bool file = takesFile && i + 1 == args.size();
    if (literal) html += "<span class=\"lit\">";
    if (file) html += "<span class=\"file\">";
    html += htmlEscape(args[i]);
    if (literal || file) html += "</span>";
  }
  return html + ")</code>";
}

// kSizedCells marks built-ins whose cell count depends on their size argument. Such a built-in has
// no fixed number to print, so the cell shows "by size" instead.
std::string cellsText(int n) {
  const int cells = isa::kOperationSet[static_cast<std::size_t>(n)].cells;
  if (cells == isa::kSizedCells) return "by size";
  return std::to_string(cells);
}

// The row id "op-N" is the target of the index links at the top of builtinSection. The six cells
// must stay in the order tableHead gives them: number, code, call, cells, description, example.
std::string builtinRow(int n, const BuiltinNote* note) {
  std::string row = "<tr id=\"op-" + std::to_string(n) + "\"><td class=\"num\">" + std::to_string(n) +
                    "</td><td><code>" + compiler::builtinCode(n) + "</code></td><td class=\"call\">" +
                    callHtml(n, note) + "</td><td class=\"num\">" + cellsText(n) + "</td><td>";
  if (note != nullptr) {
    row += htmlEscape(note->description) + "</td><td class=\"example\">";
    // The setup declarations go above the example, separated by a line break. An empty setup adds
    // nothing, so the cell does not start with a blank line.
    if (!note->setup.empty()) row += "<code>" + htmlEscape(note->setup) + "</code><br>";
    row += "<code>" + htmlEscape(note->example) + "</code>";
  } else {
    row += "</td><td class=\"example\">";
  }
  return row + "</td></tr>\n";
}

std::string tableHead() {
  // Leaves tbody open. Every caller appends its rows and then closes with "</tbody>\n</table>".
  return "<table>\n<thead><tr>" + columnTitle("番号", "No.", "<br>") + columnTitle("コード", "Code", "<br>") +
         columnTitle("書き方", "Call", "<br>") + columnTitle("内部セル", "Cells", "<br>") +
         columnTitle("説明", "Description", "<br>") + columnTitle("例", "Example", "<br>") + "</tr></thead>\n<tbody>\n";
}

// The count in the intro text comes from compiler::kBuiltinCount, so it follows the compiler's
// table rather than the number of notes.
std::string builtinSection() {
  std::string html = "<section id=\"builtins\">\n" + heading("h2", "組み込み関数", "Built-in operations");
  html += "<p>The " + std::to_string(compiler::kBuiltinCount) +
          " built-in operations, by operation number within each group. <span class=\"lit\">Underlined</span> "
          "arguments must be a number written directly or a named constant; an <span class=\"file\">italic</span> "
          "last argument is a string constant naming a data file. \"Cells\" counts the internal cells one call "
          "keeps its state in; \"by size\" grows with the size argument. A built-in with a state keeps a state of "
          "its own at every place it is called.</p>\n";

  // The index links every built-in by number, including those without a note. Those built-ins get
  // their row in the "other" table below, so every link has a target.
  html += "<p class=\"index\">";
  for (int n = 0; n < compiler::kBuiltinCount; ++n) {
    html += "<a href=\"#op-" + std::to_string(n) + "\"><code>" +
            htmlEscape(compiler::kBuiltins[static_cast<std::size_t>(n)].name) + "</code></a> ";
  }
  html += "</p>\n";

  // Records which built-ins received a row in some group table, so the remaining ones can be
  // collected at the end.
  std::array<bool, compiler::kBuiltinCount> listed{};
  // Groups appear in groupTitles order. Within a group, rows follow built-in number, because each
  // pass scans the whole compiler table and looks up each name's note.
  for (const GroupTitle& title : groupTitles()) {
    std::string rows;
    for (int n = 0; n < compiler::kBuiltinCount; ++n) {
      const BuiltinNote* note = findBuiltinNote(compiler::kBuiltins[static_cast<std::size_t>(n)].name);
      if (note == nullptr || note->group != title.group) continue;
      rows += builtinRow(n, note);
      listed[static_cast<std::size_t>(n)] = true;
    }
    // A group that has no built-ins is left out entirely, heading included, rather than shown as
    // an empty table.
    if (rows.empty()) continue;
    html += "<section id=\"" + std::string(title.anchor) + "\">\n" + heading("h3", title.japanese, title.english);
    // Only the Operators and UnitIo groups get an extra paragraph between the heading and the
    // table.
    if (title.group == BuiltinGroup::Operators) {
      html += "<p><code>*</code> and <code>/</code> bind tighter; the fourteen other binary operators share one "
              "precedence level, left to right (see <a href=\"#expressions\">expressions</a>).</p>\n";
    } else if (title.group == BuiltinGroup::UnitIo) {
      html += "<p>What the arguments mean is the unit firmware's business; the compiler passes them on as "
              "written. A program using these still runs in the simulator, where they do nothing.</p>\n";
    }
    html += tableHead() + rows + "</tbody>\n</table>\n</section>\n";
  }
  // A built-in without a note is still listed, so the page never hides one.
  std::string rest;
  // Collects every built-in that no group claimed: those without a note under their table name.
  for (int n = 0; n < compiler::kBuiltinCount; ++n) {
    if (!listed[static_cast<std::size_t>(n)]) rest += builtinRow(n, nullptr);
  }
  if (!rest.empty()) {
    // This section appears only when something is left over. It has no entry in the navigation
    // list that referencePage builds.
    html += "<section id=\"other\">\n" + heading("h3", "その他", "Other") + tableHead() + rest +
            "</tbody>\n</table>\n</section>\n";
  }
  return html + "</section>\n";
}

struct KeyRow {
  std::string_view key;
  std::string_view meaning;
};

// Rows are shown in this order. The count in the type must match the entries, or trailing empty
// rows are printed. The last entry covers two keys in a single row.
constexpr std::array<KeyRow, 24> kProjectKeys = {{
    {"#dtMsec=", "computation period in milliseconds (simulator field; default 1)"},
    {"#thin=", "record one sample every so many periods (default 1)"},
    {"#recTime=", "recording time in seconds (default 1; 4 in a new project)"},
    {"#viewSim=", "1 when the simulator window was open at the save: the program compiles itself on opening"},
    {"#conChk=", "the parameter chosen for the adjuster; empty for none"},
    {"#viewTrack=", "1 when the simulator's parameter adjuster is shown"},
    {"#topMain=", "main window: top"},
    {"#leftMain=", "main window: left"},
    {"#heightMain=", "main window: height"},
    {"#widthMain=", "main window: width"},
    {"#topSim=", "simulator window: top"},
    {"#leftSim=", "simulator window: left"},
    {"#heightSim=", "simulator window: height"},
    {"#widthSim=", "simulator window: width"},
    {"#widthCon=", "simulator: width of the parameter panel (default 155)"},
    {"#posSplit=", "simulator: width of the signal panel (default 200)"},
    {"#posSplitC=", "simulator: position of the panel splitter (default 70)"},
    {"#posVar=", "simulator: width of the signal list (default 150)"},
    {"#topCurve=", "curve window: top"},
    {"#leftCurve=", "curve window: left"},
    {"#heightCurve=", "curve window: height"},
    {"#widthCurve=", "curve window: width"},
    {"#tStop=", "written into every new project and carried along; nothing reads it"},
    {"#tDisp= #tRec=", "likewise"},
}};

// The data-file subsection is nested inside the project section and carries id "datafiles". The
// navigation list and the constants topic link to that id, and both sections are closed by the
// final raw string.
std::string projectSection() {
  std::string html = "<section id=\"project\">\n" + heading("h2", "プロジェクトファイル", "The project file");
  html += R"(<p>A project is a project file <code>NAME.wfp</code>, its main source <code>NAME.txt</code> in the same
folder, the additional pages it names and the data files the program reads, all in that folder. Project files and
source pages are Shift-JIS (CP932) text with CR LF line ends. The project file is a list of lines of five kinds;
lines are found by their key anywhere in the line, a changed line keeps its place and a new one is added at the
end, and lines of no kind are kept as they are.</p>
<table>
<thead><tr>)" + columnTitle("行", "Line") + columnTitle("意味", "Meaning") + R"(</tr></thead>
<tbody>
<tr><td><code>#KEY=value</code></td><td>a setting (keys below)</td></tr>
<tr><td><code>$page.txt</code></td><td>an additional source page, in tab order</td></tr>
<tr><td><code>@NAME=value,lower,upper</code></td><td>a parameter's value and the range of its adjuster (a new parameter gets <code>=0.0,0.0,1.0</code>)</td></tr>
<tr><td><code>&amp;N=a,b,</code></td><td>graph N of the simulator and the signals drawn in it</td></tr>
<tr><td>anything else</td><td>kept unchanged, in place</td></tr>
</tbody>
</table>
)";
  html += heading("h3", "設定のキー", "Setting keys");
  // Each key and meaning is escaped, since meanings are plain text and could contain markup
  // characters.
  html += "<table>\n<thead><tr>" + columnTitle("キー", "Key") + columnTitle("意味", "Meaning") + "</tr></thead>\n<tbody>\n";
  for (const KeyRow& row : kProjectKeys) {
    html += "<tr><td><code>" + htmlEscape(row.key) + "</code></td><td>" + htmlEscape(row.meaning) + "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n";
  html += "<section id=\"datafiles\">\n" + heading("h3", "データファイル", "Data files");
  html += R"(<p>Data files are plain text in the project's folder, named in the program by a string constant and read when a
run starts (<code>Fin</code> while it runs). Numbers are written as decimals; fields are separated by commas.</p>
<table>
<thead><tr>)" + columnTitle("関数", "Built-in") + columnTitle("内容", "Content") + R"(</tr></thead>
<tbody>
<tr><td><code>w_udef</code>, <code>fir</code></td><td>one number a line: the table values, or the coefficients (the first multiplies the oldest input)</td></tr>
<tr><td><code>polyLine</code>, <code>stepLine</code></td><td>one point a line: <code>time,value</code>, time in seconds</td></tr>
<tr><td><code>iir</code></td><td>one section a line: <code>A1,A2,B0,B1,B2</code> (A1 and A2 with the sign of the feedback: w = x + A1 w1 + A2 w2)</td></tr>
<tr><td><code>mulMatV</code></td><td>one matrix row a line, the columns separated by commas</td></tr>
<tr><td><code>Fin</code></td><td>a heading line, then one row per step, columns separated by commas (column 0 first); one file per program, at most eight columns read</td></tr>
</tbody>
</table>
</section>
</section>
)";
  return html;
}

std::string cliSection() {
  // The tool name is used as the heading in both languages.
  std::string html = "<section id=\"cli\">\n" + heading("h2", "コマンドライン", "orvexs-cli");
  html += "<p><code>orvexs-cli</code> compiles, simulates and sweeps projects without the desktop program; "
          "<code>orvexs-cli compile</code> prints the compiler's messages exactly as the message pane shows them. "
          "Exit status: 0 success, 1 compile or run failure, 2 usage or file error (<code>sweep</code>: 130 when "
          "interrupted). What <code>orvexs-cli --help</code> prints:</p>\n<pre>";
  // The help text is escaped inside pre, so it appears exactly as the command prints it, line
  // breaks and angle brackets included.
  html += htmlEscape(cli::helpText());
  html += "</pre>\n</section>\n";
  return html;
}

}  // namespace

// In English mode the English text is escaped and returned alone. Otherwise the Japanese is
// inserted unescaped, followed by the escaped English in an "en" span, for example "文 <span
// class="en">Statements</span>".
std::string bilingual(std::string_view japanese, std::string_view english) {
  if (base::CurrentLanguage() == base::Language::English) return htmlEscape(english);
  return std::string(japanese) + " <span class=\"en\">" + htmlEscape(english) + "</span>";
}

// Also escapes both quote characters, so the result can go into attribute values as well as
// element text. Work is done byte by byte: bytes of multibyte UTF-8 characters never equal these
// ASCII characters and pass through unchanged. For example, "a < b && c" becomes "a &lt; b
// &amp;&amp; c". The reserve covers only the unescaped length, and the string grows beyond it when
// entities are added.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string referencePage() {
  // The language is read once here for the lang attribute, the title and the h1. The sections read
  // it again through bilingual and columnTitle as they are built.
  const bool english = base::CurrentLanguage() == base::Language::English;
  std::string html = std::string("<!DOCTYPE html>\n<html lang=\"") + (english ? "en" : "ja") +
                     "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     (english ? "OrvexS Reference" : "OrvexS 使い方 (Reference)") + "</title>\n<style>";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n";
  // In English mode the heading is written out in full, since the Japanese half would be dropped
  // anyway.
  html += english ? std::string("<h1>OrvexS Reference</h1>\n") : heading("h1", "OrvexS 使い方", "Reference");
  html += "<p>OrvexS writes, compiles and simulates programs for the Orvex-1 signal-processing unit. This page "
          "covers the block language, the " + std::to_string(compiler::kBuiltinCount) +
          " built-in operations, the project file and the command-line program.</p>\n";
  // The navigation follows the page's order: language topics, then the built-in groups, then the
  // project, data-file and command-line sections.
  html += "<nav>\n<ul>\n";
  for (const LanguageTopic& topic : languageTopics()) {
    html += "<li><a href=\"#" + std::string(topic.anchor) + "\">" + bilingual(topic.japanese, topic.english) +
            "</a></li>\n";
  }
  for (const GroupTitle& title : groupTitles()) {
    html += "<li><a href=\"#" + std::string(title.anchor) + "\">" + bilingual(title.japanese, title.english) +
            "</a></li>\n";
  }
  html += "<li><a href=\"#project\">" + bilingual("プロジェクトファイル", "The project file") + "</a></li>\n" +
          "<li><a href=\"#datafiles\">" + bilingual("データファイル", "Data files") + "</a></li>\n" +
          "<li><a href=\"#cli\">" + bilingual("コマンドライン", "orvexs-cli") + "</a></li>\n</ul>\n</nav>\n";
  html += languageSection();
  html += builtinSection();
  html += projectSection();
  html += cliSection();
  html += "</body>\n</html>\n";
  return html;
}

// The whole page is built in memory before the write starts. The Status from writeFileReplacing is
// returned unchanged.
Status writeReferencePage(const std::string& path) { return base::writeFileReplacing(path, referencePage()); }

}  // namespace orvex::reference
