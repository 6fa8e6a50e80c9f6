// The offline reference against the compiler's own tables: one note per
// built-in with the right number of argument names, examples and samples
// that compile and use what they show, and a page that parses and lists
// every built-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli/usage.h"
#include "compiler/builtins.h"
#include "compiler/compiler.h"
#include "isa/instruction_set.h"
#include "reference/builtin_notes.h"
#include "reference/language_section.h"
#include "reference/reference_page.h"

namespace orvex::reference {
namespace {

// Compiles text as the only sheet, named main.txt.
compiler::CompileResult compileText(const std::string& text) {
  compiler::CompileInput input;
  input.mainSheet = {"main.txt", text};
  return compiler::compile(input);
}

// Puts each compiler message on its own line for failure output.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Both directions are checked. Each of the kBuiltinCount table entries has exactly one note, and
// each note names a real built-in and carries a description and an example.
TEST(BuiltinNotes, OneNotePerBuiltinAndNoOther) {
  for (int n = 0; n < compiler::kBuiltinCount; ++n) {
    const std::string_view name = compiler::kBuiltins[static_cast<std::size_t>(n)].name;
    int notes = 0;
    for (const BuiltinNote& note : builtinNotes()) notes += note.name == name ? 1 : 0;
    EXPECT_EQ(notes, 1) << "built-in " << n << " " << name;
  }
  for (const BuiltinNote& note : builtinNotes()) {
    EXPECT_GE(compiler::builtinNumber(note.name), 0) << note.name << " is not a built-in";
    EXPECT_FALSE(note.description.empty()) << note.name;
    EXPECT_FALSE(note.example.empty()) << note.name;
  }
}

// Operators are written with their operands around them and have no
// argument count in the table: their operands are what they take from the
// stack. Every other built-in is called with exactly argc arguments.
TEST(BuiltinNotes, ArgumentNamesMatchTheTable) {
  for (const BuiltinNote& note : builtinNotes()) {
    const int n = compiler::builtinNumber(note.name);
    ASSERT_GE(n, 0) << note.name;
    const std::vector<std::string_view> names = argumentNames(note);
    // The index n serves both tables. Up to isa::opMod it is read as an operation whose pops count
    // gives the operand count; above that it is a row of kBuiltins with its argc.
    const std::size_t wanted = n <= isa::opMod ? static_cast<std::size_t>(isa::kOperationSet[n].pops)
                                               : static_cast<std::size_t>(compiler::kBuiltins[n].argc);
    EXPECT_EQ(names.size(), wanted) << note.name << ": \"" << note.arguments << "\"";
    // Names must also be non-empty and distinct, so a note cannot name one argument twice.
    std::set<std::string_view> distinct;
    for (std::string_view name : names) {
      EXPECT_FALSE(name.empty()) << note.name << ": \"" << note.arguments << "\"";
      EXPECT_TRUE(distinct.insert(name).second) << note.name << " names " << name << " twice";
    }
  }
}

TEST(BuiltinNotes, ArgumentNamesSplitAtCommas) {
  // The space after the comma is dropped from each name, and empty arguments give no names rather
  // than one empty name.
  BuiltinNote note{"pow", BuiltinGroup::Math, "base, exponent", "", "", ""};
  EXPECT_EQ(argumentNames(note), (std::vector<std::string_view>{"base", "exponent"}));
  note.arguments = "";
  EXPECT_TRUE(argumentNames(note).empty());
  note.arguments = "x";
  EXPECT_EQ(argumentNames(note), (std::vector<std::string_view>{"x"}));
}

// What keeps the page from drifting: each example compiles as the page shows
// it, and its code really calls the built-in it stands for.
TEST(BuiltinNotes, EveryExampleCompilesAndCallsItsBuiltin) {
  for (const BuiltinNote& note : builtinNotes()) {
    const int n = compiler::builtinNumber(note.name);
    ASSERT_GE(n, 0) << note.name;
    // exampleProgram wraps the note's text into a whole program, as the fft case below shows. The
    // compiler must accept it with no errors.
    const std::string program = exampleProgram(note);
    const compiler::CompileResult result = compileText(program);
    EXPECT_TRUE(result.succeeded && result.errorCount == 0)
        << note.name << ":\n" << program << joined(result.messages);
    // Every "#" in the code text starts an operation number of two digits.
    EXPECT_NE(result.ExecCodeText.find(compiler::builtinCode(n)), std::string::npos)
        << note.name << " does not call " << compiler::builtinCode(n) << ": " << result.ExecCodeText;
  }
}

TEST(BuiltinNotes, ExampleProgramWrapsSetupAndExample) {
  const BuiltinNote* fft = findBuiltinNote("fft");
  ASSERT_NE(fft, nullptr);
  // Declarations come first, one per line, then a proc whose body lines are indented two spaces.
  EXPECT_EQ(exampleProgram(*fft), "var x;\nvar y;\narray buf[64];\nproc{\n  x = 0.5;\n  y = fft(buf, 64);\n}\n");
  // A name without a note gives nullptr.
  EXPECT_EQ(findBuiltinNote("auxfunc"), nullptr);
}

TEST(LanguageSection, SamplesCompile) {
  int samples = 0;
  for (const LanguageTopic& topic : languageTopics()) {
    if (topic.sample.empty()) continue;
    ++samples;
    const compiler::CompileResult result = compileText(std::string(topic.sample));
    EXPECT_TRUE(result.succeeded && result.errorCount == 0) << topic.anchor << ":\n" << joined(result.messages);
  }
  // Requiring more than five samples keeps the loop from passing with nothing checked.
  EXPECT_GT(samples, 5);
}

// A small checker for the markup the page uses: balanced elements, known
// void elements, escaped text, unique ids and links that land on one.
struct Markup {
  // One message per fault found.
  std::vector<std::string> problems;
  // Every id seen; a second use of one is a fault.
  std::set<std::string> ids;
  // Every href, in page order, checked afterwards against ids.
  std::vector<std::string> links;
};

// Finds ` name="` with its leading space and returns the text up to the next quote. An absent
// attribute and an empty one both give "", and a value with no closing quote runs to the tag's
// end.
std::string attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  return tag.substr(start, tag.find('"', start) - start);
}

// Makes one pass with a stack of open element names. Text outside tags is checked for bare & and
// >, and each tag runs from '<' to the first '>' after it.
Markup checkMarkup(const std::string& html) {
  // Only these two elements stand without a closing tag; any other element left open is a fault.
  static const std::set<std::string> kVoid = {"meta", "br"};
  static const std::set<std::string> kEntities = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  Markup m;
  std::vector<std::string> open;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '&') {
      // An ampersand must start one of the five entities, ended by the next ';'. In "a && b" the
      // text from the first & to the next ';' is no entity, so it is reported.
      const std::size_t semi = html.find(';', i);
      if (semi == std::string::npos || !kEntities.count(html.substr(i, semi - i + 1))) {
        m.problems.push_back("bare & at " + std::to_string(i) + ": " + html.substr(i, 12));
      }
      ++i;
      continue;
    }
    // Tags are consumed whole, so any '>' reached here stands outside a tag.
    if (c == '>') m.problems.push_back("bare > at " + std::to_string(i) + ": " + html.substr(i > 20 ? i - 20 : 0, 40));
    if (c != '<') {
      ++i;
      continue;
    }
    const std::size_t end = html.find('>', i);
    if (end == std::string::npos) {
      m.problems.push_back("unclosed tag at " + std::to_string(i));
      break;
    }
    const std::string tag = html.substr(i, end - i + 1);
    i = end + 1;
    // Doctype and other <! tags neither open nor close anything.
    if (tag.starts_with("<!")) continue;
    const bool closing = tag[1] == '/';
    const std::size_t nameStart = closing ? 2 : 1;
    std::size_t nameEnd = nameStart;
    while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
    // The name is the run of letters and digits after < or </, so <h2 id=...> gives h2.
    const std::string name = tag.substr(nameStart, nameEnd - nameStart);
    // A second '<' inside the tag means an earlier '<' was never closed, as in "<p <b>".
    if (name.empty() || tag.find('<', 1) != std::string::npos) {
      m.problems.push_back("bad tag " + tag);
      continue;
    }
    if (closing) {
      // A closing tag must match the innermost open element. In "<p><b>x</p></b>" the </p> meets
      // b, is reported and pops nothing; then </b> closes b, and p is reported as never closed.
      if (open.empty() || open.back() != name) {
        m.problems.push_back("</" + name + "> closes <" + (open.empty() ? std::string() : open.back()) + ">");
      } else {
        open.pop_back();
      }
      continue;
    }
    if (const std::string id = attribute(tag, "id"); !id.empty() && !m.ids.insert(id).second) {
      m.problems.push_back("id " + id + " twice");
    }
    if (const std::string href = attribute(tag, "href"); !href.empty()) m.links.push_back(href);
    // Void elements are not pushed, so they need no closing tag.
    if (!kVoid.count(name)) open.push_back(name);
  }
  for (const std::string& name : open) m.problems.push_back("<" + name + "> never closed");
  return m;
}

TEST(ReferencePage, IsWellFormed) {
  const Markup m = checkMarkup(referencePage());
  EXPECT_TRUE(m.problems.empty()) << m.problems.size() << " problems, first: " << m.problems.front();
  // Every link must be an in-page anchor whose target id exists.
  for (const std::string& link : m.links) {
    ASSERT_TRUE(link.starts_with("#")) << "the page links outside itself: " << link;
    EXPECT_TRUE(m.ids.count(link.substr(1))) << "no target for " << link;
  }
}

TEST(ReferencePage, CheckerFindsFaults) {
  const struct {
    const char* html;
    const char* why;
  } rows[] = {
      {"<p><b>x</p></b>", "crossed elements"},
      {"<p>x", "unclosed element"},
      {"<p>a && b</p>", "unescaped ampersand"},
      {"<p>a > b</p>", "unescaped greater-than"},
      {"<p id=\"a\"></p><p id=\"a\"></p>", "duplicate id"},
  };
  for (const auto& row : rows) EXPECT_FALSE(checkMarkup(row.html).problems.empty()) << row.why;
  // Escaped ampersands and a void br inside p pass without a fault.
  EXPECT_TRUE(checkMarkup("<p>a &amp;&amp; b<br></p>").problems.empty());
}

// Returns the text from the row's opening tag up to, but not including, its </tr>; it is empty if
// the page has no row op-n.
std::string rowOf(const std::string& page, int n) {
  const std::size_t start = page.find("<tr id=\"op-" + std::to_string(n) + "\">");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</tr>", start) - start);
}

TEST(ReferencePage, ListsEveryBuiltinOnceWithItsNote) {
  const std::string page = referencePage();
  std::size_t rows = 0;
  // Counting every occurrence, not just finding one, catches a built-in listed twice.
  for (std::size_t at = page.find("<tr id=\"op-"); at != std::string::npos; at = page.find("<tr id=\"op-", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, static_cast<std::size_t>(compiler::kBuiltinCount));
  for (int n = 0; n < compiler::kBuiltinCount; ++n) {
    const compiler::BuiltinInfo& info = compiler::kBuiltins[static_cast<std::size_t>(n)];
    const std::string row = rowOf(page, n);
    ASSERT_FALSE(row.empty()) << "no row for " << info.name;
    EXPECT_NE(row.find(htmlEscape(info.name)), std::string::npos) << info.name;
    EXPECT_NE(row.find("<code>" + compiler::builtinCode(n) + "</code>"), std::string::npos) << info.name;
    const BuiltinNote* note = findBuiltinNote(info.name);
    ASSERT_NE(note, nullptr) << info.name;
    EXPECT_NE(row.find(htmlEscape(note->description)), std::string::npos) << info.name;
    EXPECT_NE(row.find(htmlEscape(note->example)), std::string::npos) << info.name;
    // The literal size arguments are marked from the compiler's call rules.
    const bool sized = info.sizeArg > 0 || info.rule == compiler::CallRule::Cic;
    // The lit class appears in a row exactly when the built-in has a size argument or the Cic call
    // rule.
    EXPECT_EQ(row.find("class=\"lit\"") != std::string::npos, sized) << info.name;
  }
  // Named built-ins appear as calls with their argument names.
  EXPECT_NE(rowOf(page, isa::opPid).find("pid(x, K, Tf, Td, Ti, upper, lower)"), std::string::npos);
  // An operator row shows its operands around it with & escaped; size and file arguments sit in
  // their own spans.
  EXPECT_NE(rowOf(page, isa::opLAnd).find("a &amp;&amp; b"), std::string::npos);
  EXPECT_NE(rowOf(page, isa::opMulMatV)
                .find("mulMatV(out, in, <span class=\"lit\">rows</span>, <span class=\"lit\">columns</span>, "
                      "<span class=\"file\">file</span>)"),
            std::string::npos);
}

TEST(ReferencePage, ShowsTheLanguageSamplesAndTheCliHelp) {
  const std::string page = referencePage();
  for (const LanguageTopic& topic : languageTopics()) {
    EXPECT_NE(page.find("id=\"" + std::string(topic.anchor) + "\""), std::string::npos) << topic.anchor;
    if (!topic.sample.empty()) {
      EXPECT_NE(page.find(htmlEscape(topic.sample)), std::string::npos) << topic.anchor;
    }
  }
  // The command-line help is embedded escaped, so it must match text for text.
  EXPECT_NE(page.find(htmlEscape(cli::helpText())), std::string::npos);
  EXPECT_NE(page.find("orvexs-cli reference"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("#recTime="), std::string::npos);
  EXPECT_NE(page.find("fourteen"), std::string::npos);
  // Self-contained: nothing is fetched from elsewhere.
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);
}

TEST(ReferencePage, WritesTheFileWhole) {
  // A fresh folder under the system temp directory, removed at the end.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvex_reference_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "reference.html").string();
  ASSERT_TRUE(writeReferencePage(path).isOk());
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  // The file, read back in binary mode, must equal the page byte for byte.
  EXPECT_EQ(written, referencePage());
  // Writing into a folder that does not exist fails rather than creating it.
  EXPECT_FALSE(writeReferencePage((dir / "missing" / "reference.html").string()).isOk());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvex::reference
