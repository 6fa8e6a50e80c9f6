// The compiler's texts in English: every error keeps its number and its
// place, every line loses its Japanese, and the arguments land where the
// English sentence wants them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/language_support.h"
#include "base/edit_rules.h"
#include "base/i18n.h"
#include "compiler/compiler.h"
#include "compiler/device_config.h"
#include "device/device_info.h"
#include "generate_fixture.h"

namespace orvex::compiler {
namespace {

using orvex::test::hasJapanese;

using testing::compileSource;
using testing::inputFor;

// "*error_NNN" at the start of a line, or "" when it has none.
std::string numberOf(const std::string& line) { return line.rfind("*error_", 0) == 0 ? line.substr(0, 10) : ""; }

// Shows the texts in English while it lives.
class InEnglish {
 public:
  // ChooseLanguage returns an empty text on success, kept for the tests to assert. The destructor
  // puts Japanese back, so a failed assertion later in a test does not leave other tests in
  // English.
  InEnglish() { problem_ = base::ChooseLanguage(base::Language::English); }
  ~InEnglish() { base::ChooseLanguage(base::Language::Japanese); }
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
};

struct Row {
  const char* name;
  std::string source;
  int revision;         // 0: no unit attached
  const char* wanted;   // an error number, or a text, the Japanese compile must show
};

// Each row names what its Japanese compile must still show, so a row that no longer reaches its
// error is caught rather than comparing two clean compiles; "◆" rows cover success reports and
// notices. eight and six hold that many one-line procedures p1, p2 and so on for the
// procedure-count rows.
std::vector<Row> rows() {
  const std::string f = "f(x){ return x; }\n";
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += "p" + std::to_string(i) + "(x){ return x; }\n";
  std::string six;
  for (int i = 1; i <= 6; ++i) six += "p" + std::to_string(i) + "(x){ return x; }\n";
  return {
      // the driver
      {"empty", "", 0, "*error_001"},
      {"no proc", "var x;", 0, "*error_000"},
      {"two procs", "proc{ y = 1; }\nproc{ y = 2; }", 0, "*error_006"},
      {"missing include", "include \"none.txt\";\nproc{ y = 1; }", 0, "*error_002"},
      // the lexer
      {"bad character", "var y;\nproc{ y = 1 $ 2; }", 0, "*error_006"},
      {"Japanese character", "var y;\nproc{ y = 1 表 2; }", 0, "*error_006"},
      {"open string", "s = \"abc\nproc{ y = 1; }", 0, "*error_004"},
      {"two points", "var y;\nproc{ y = 1.2.3; }", 0, "*error_005"},
      {"lone point", "var y;\nproc{ y = . ; }", 0, "*error_008"},
      {"hex too large", "var y;\nproc{ y = 0xfffffff; }", 0, "error 092:"},
      // statements and expressions
      {"missing semicolon", "var y;\nproc{ y = 1\n}", 0, "*error_312"},
      {"missing comma", "var y;\nproc{ y = atan2(1 2); }", 0, "*error_"},
      {"not a function", "var y;\nproc{ foo(1); }", 0, "*error_311"},
      {"missing brace", "var y;\nproc{ if y\ny = 1; } }", 0, "*error_316"},
      {"missing [", "array t[2];\nproc{ t = 1; }", 0, "*error_317"},
      {"array not closed", "array t[2];\nproc{ t[1 = 1; }", 0, "*error_318"},
      {"missing assign", "var y;\nproc{ y 1; }", 0, "*error_333"},
      {"not a close", "var y;\nproc{ y = (1 { ; }", 0, "*error_334"},
      {"unexpected token", "var y;\nproc{ y = ); }", 0, "*error_601"},
      {"assign a constant", "k = 2;\nvar y;\nproc{ k = 3; y = k; }", 0, "*error_107"},
      {"empty block", "var y;\nproc{ y = 1; if y {\n} }", 0, "*error_039"},
      {"no signal", "k = 1;\nproc{ sin(k); }", 0, "*error_449"},
      {"initialised local", "var y;\nproc{ y = 1;\nvar q = 1; }", 0, "*error_707"},
      {"quoted operand", "var x;\nproc{ y = fir(x, 3, \"c.txt\"); }", 0, "*error_602"},
      {"string constant operand", "f = \"c.txt\";\nvar y;\nproc{ y = f; }", 0, "*error_603"},
      {"index out of range", "array t[2];\nproc{ t[5] = 1; }", 0, "*error_627"},
      {"array in arithmetic", "array t[4];\nproc{ y = t + 1; }", 0, "*error_628"},
      {"too deep", "var y;\nproc{ y = " + std::string(250, '(') + "1" + std::string(250, ')') + "; }", 0, "*error_605"},
      {"state on an old unit", "var y;\nproc{ y = statein(1); }", 12, "*error_806"},
      {"array on an old unit", "array t[2];\nproc{ y = 1; }", 17, "*error_806"},
      // declarations
      {"constant from a name", "k = a;\nproc{ y = 1; }", 0, "*error_801"},
      {"not a declaration", "5;\nproc{ y = 1; }", 0, "*error_802"},
      {"initial value from a name", "var a = b;\nproc{ y = 1; }", 0, "*error_803"},
      {"array size from a name", "array buf[x];\nproc{ y = 1; }", 0, "*error_804"},
      {"fractional array size", "array buf[2.5];\nproc{ y = 1; }", 0, "*error_805"},
      {"empty array", "array buf[0];\nproc{ y = 1; }", 0, "*error_806"},
      {"alias of a signal", "var q;\nalias q = a;\nproc{ y = 1; }", 0, "*error_811"},
      {"alias of a number", "alias 5 = a;\nproc{ y = 1; }", 0, "*error_817"},
      {"alias range reversed", "array t[4];\nalias t[3-1] = s;\nproc{ y = 1; }", 0, "*error_817"},
      {"alias start past the end", "array t[4];\nalias t[4] = a;\nproc{ y = 1; }", 0, "*error_818"},
      {"alias list too long", "array t[4];\nalias t = a, b, c, d, e;\nproc{ y = 1; }", 0, "*error_814"},
      {"alias list garbled", "array t[4];\nalias t = a 3;\nproc{ y = 1; }", 0, "*error_819"},
      {"array declared twice", "array t[2];\narray t[3];\nproc{ y = 1; }", 0, "*error_844"},
      // built-in calls
      {"auxfunc without a local", "var a;\nproc{ y = auxfunc(q); }", 0, "*error_213"},
      {"auxfunc of an expression", "var a;\nproc{ y = auxfunc(a + 1); }", 0, "*error_214"},
      {"cic with a variable", "var x; var a;\nproc{ y = cic(x, a, 3); }", 0, "*error_215"},
      {"fft size", "array buf[64];\nproc{ y = fft(buf, 100); }", 0, "*error_216"},
      {"zero size", "var x;\nproc{ y = delay(x, 0); }", 0, "*error_217"},
      {"fft of an undeclared array", "var y;\nproc{ y = fft(nothing, 64); }", 0, "*error_227"},
      {"name without brackets", "var a;\nproc{ y = sin; }", 0, "*error_287"},
      {"argument count", "var a;\nproc{ y = w_sin(1, 0); }", 0, "*error_288"},
      {"list not closed", "var a;\nproc{ y = sin(1 2); }", 0, "*error_289"},
      {"not in the table", "var a;\nproc{ y = state(1); }", 0, "*error_401"},
      {"unknown function", "f(x){ return r(x); }\nvar z;\nproc{ z = f(1); }", 0, "*error_411"},
      {"reserved cells beyond the table", "f = \"c.txt\"; var x;\nproc{ y = fir(x, 4096, f); }", 0, "*error_903"},
      // user procedures
      {"duplicate", f + "f(y){ return y; }\nproc{ z = f(a); }", 0, "*error_529"},
      {"parameter named twice", "f(x, x){ return x; }\nproc{ z = 1; }", 0, "*error_519"},
      {"no brace", "f(x) return x;\nproc{ z = 1; }", 0, "*error_514"},
      {"body not closed", "f(x){ return x;\nproc{ z = f(a); }", 0, "*error_516"},
      {"no return", "f(x){ y = x; }\nproc{ z = f(a); }", 0, "*error_501"},
      {"two returns", "f(x){ return x;\n return x; }\nproc{ z = f(a); }", 0, "*error_502"},
      {"proc inside a body", "f(x){ proc{ z = 1; } return x; }", 0, "*error_556"},
      {"eight procedures", eight + "proc{ z = 1; }", 0, "*error_530"},
      {"six beside abs and limit", six + "proc{ z = 1; }", 10, "*error_530"},
      {"direct recursion", "f(x){ return f(x) + 1; }\nproc{ z = f(a); }", 0, "*error_531"},
      {"indirect recursion", "f(x){ return g(x); }\ng(x){ return f(x); }\nproc{ z = f(a); }", 0, "*error_531"},
      {"later procedure", "f(x){ return g(x); }\ng(x){ return x; }\nproc{ z = f(a); }", 0, "*error_532"},
      {"return inside if", "f(x){ if x > 0 {\n return x; } }\nproc{ z = f(a); }", 0, "*error_533"},
      {"argument count", "f(x, y){ return x; }\nproc{ z = f(a); }", 0, "*error_535"},
      {"while condition", f + "proc{ i = 0; while f(i) < 3 { i = i + 1; } }", 0, "*error_536"},
      {"call not closed", f + "proc{ z = f(a; }", 0, "*error_560"},
      {"assignment as an argument", f + "proc{ z = f(a = 1); }", 0, "*error_570"},
      {"source ends in the call", f + "proc{ z = f((a)", 0, "*error_571"},
      {"string as an argument", f + "proc{ z = f(\"name\"); }", 0, "*error_515"},
      {"parameter in a body", "f(x){ return q; }\nproc{ z = f(1); }", 0, "*error_308"},
      // reports and notices
      {"success with new parameters", "var y;\nproc{ y = Kp * 2; }", 0, "◆"},
      {"a call writes its argument", "f(x){ x = 1; return x; }\nvar a;\nproc{ z = f(a); }", 0, "◆"},
      {"over a limit", "var x;\nproc{\n  y = delay(x, 4095);\n}\n", 0, "◆"},
      {"hoisted call", f + "var a;\nproc{ z = f(a) + 1; }", 0, "◆"},
  };
}

// Revision 0 means no unit: a default DeviceInfo rather than deviceInfoForRevision.
CompileInput inputOf(const Row& row) {
  return inputFor(row.source, row.revision == 0 ? device::DeviceInfo{} : device::deviceInfoForRevision(row.revision));
}

// True when any line starts with wanted, so a bare "*error_" prefix accepts any numbered error.
bool shows(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines) {
    if (line.rfind(wanted, 0) == 0) return true;
  }
  return false;
}

// All Japanese compiles run before InEnglish switches the language, so each row is compiled once
// per language from the same input, and the two results are compared line by line.
TEST(EnglishMessages, EveryLineIsEnglishWithItsNumberInPlace) {
  const std::vector<Row> table = rows();
  std::vector<CompileResult> japanese;
  for (const Row& row : table) japanese.push_back(compile(inputOf(row)));

  InEnglish english;
  ASSERT_EQ(english.problem(), "");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Row& row = table[i];
    SCOPED_TRACE(row.name);
    const CompileResult& ja = japanese[i];
    // If a row's Japanese compile no longer shows its wanted text, the English checks below would
    // prove nothing for that row.
    ASSERT_TRUE(shows(ja.messages, row.wanted)) << "the row no longer gives " << row.wanted;
    const CompileResult en = compile(inputOf(row));
    ASSERT_EQ(en.messages.size(), ja.messages.size());
    // For each line the error numbers must match and no Japanese may remain. Where the Japanese
    // line has " main.txt の", the English line must have " main.txt line " at the same offset, so
    // the text before it, the error number, keeps its length.
    for (std::size_t k = 0; k < en.messages.size(); ++k) {
      EXPECT_EQ(numberOf(en.messages[k]), numberOf(ja.messages[k])) << en.messages[k];
      EXPECT_FALSE(hasJapanese(en.messages[k])) << en.messages[k];
      // a positioned error line names its source and line the English way
      const std::size_t at = ja.messages[k].find(" main.txt の");
      if (at != std::string::npos) {
        EXPECT_EQ(en.messages[k].find(" main.txt line "), at) << en.messages[k];
      }
    }
    // Notices, notice lines and trace must be free of Japanese too. The language may change only
    // texts: counts, errorCount and the execution code must stay equal.
    for (const auto* lines : {&en.notices, &en.noticeLines, &en.trace}) {
      // the trace repeats the source lines as they are
      if (lines == &en.trace && hasJapanese(row.source)) continue;
      for (const std::string& line : *lines) EXPECT_FALSE(hasJapanese(line)) << line;
    }
    EXPECT_EQ(en.notices.size(), ja.notices.size());
    EXPECT_EQ(en.noticeLines.size(), ja.noticeLines.size());
    EXPECT_EQ(en.errorCount, ja.errorCount);
    EXPECT_EQ(en.ExecCodeText, ja.ExecCodeText);
  }
}

// Each expected line fixes where the sentence puts its arguments: the function and its argument
// count, the found and expected tokens, or the two procedure names.
TEST(EnglishMessages, ArgumentsStandWhereTheSentenceWantsThem) {
  InEnglish english;
  ASSERT_EQ(english.problem(), "");
  EXPECT_EQ(testing::errorLines(compileSource("var a;\nproc{ y = w_sin(1, 0); }")),
            (std::vector<std::string>{"*error_288 main.txt line 2: Function w_sin takes 3 arguments."}));
  // a character beyond ASCII by its code, which every terminal shows
  EXPECT_EQ(testing::errorLines(compileSource("var y;\nproc{ y = 1 表 2;\n y = 1 \xC2\xB5 2; }")),
            (std::vector<std::string>{"*error_006 main.txt line 2: Invalid character  U+8868  found.",
                                      "*error_006 main.txt line 3: Invalid character  U+00B5  found."}));
  EXPECT_EQ(testing::errorLines(compileSource("var y;\nproc{ y = (1 { ; }")),
            (std::vector<std::string>{"*error_334 main.txt line 2: \"{\" found after \"1\" where CLOSE was expected"}));
  EXPECT_EQ(testing::errorLines(compileSource("f(x){ return g(x); }\ng(x){ return x; }\nproc{ z = f(a); }")),
            (std::vector<std::string>{
                "*error_532 main.txt line 1: User function g is defined after f. Define a user function before those "
                "that call it."}));

  // An undeclared name used in an expression, Kp here, becomes a new parameter with value 0 and is
  // listed in a notice line. The success report counts signals, internals, parameters and code
  // words against their limits.
  const CompileResult done = compileSource("var y;\nproc{ y = Kp * 2; }");
  ASSERT_TRUE(done.succeeded);
  EXPECT_EQ(done.messages, (std::vector<std::string>{"<< Resource report >>", "Signals    =   2/4096 ( 0.0 % )",
                                                     "Internals  =   1/4096 ( 0.0 % )",
                                                     "Parameters =   2/4096 ( 0.0 % )",
                                                     "Code words =   4/8192 ( 0.0 % )", "◆Execution code generated"}));
  EXPECT_EQ(done.noticeLines, (std::vector<std::string>{"◇New parameters: Kp = 0"}));

  const CompileResult writes = compileSource("f(x){ x = 1; return x; }\nvar a;\nproc{ z = f(a); }");
  ASSERT_EQ(writes.noticeLines.size(), 1u);
  EXPECT_EQ(writes.noticeLines[0], "◇main.txt line 3: User function f assigns its parameter x, so it writes the caller's a");

  // an included file is named as such; the error number is the driver's
  const std::string folder = ::testing::TempDir() + "english_include/";
  // lib.txt's second line holds "$", so the first message points into the included file by its
  // full path; the folder is removed at the end.
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "lib.txt") << "var a;\nvar b = $;\n";
  CompileInput in = inputFor("include \"lib.txt\";\nproc{ a = 1; }");
  in.projectFolder = folder;
  const CompileResult included = compile(in);
  ASSERT_FALSE(included.messages.empty());
  EXPECT_EQ(included.messages[0], "*error_006 include file " + folder + "lib.txt line 2: Invalid character  $  found.");
  std::filesystem::remove_all(folder);
}

TEST(EnglishMessages, EditorJumpsFromAnEnglishErrorLine) {
  CompileInput in = inputFor("var y;\n\nproc{ y = 1; }");
  in.pageSheets.push_back({"制御の実験.txt", "var q\nvar r;\n"});
  InEnglish english;
  ASSERT_EQ(english.problem(), "");
  EXPECT_EQ(testing::errorLines(compile(in)),
            (std::vector<std::string>{"*error_312 制御の実験.txt line 2: q var  missing semicolon"}));
  // the same line as the message pane holds it
  const auto target = base::errorTarget(u"*error_312 制御の実験.txt line 2: q var  missing semicolon",
                                        {u"main.txt", u"制御の実験.txt"});
  ASSERT_TRUE(target);
  EXPECT_EQ(target->tab, 1);
  EXPECT_EQ(target->line, 2);
}

// The program compiles while the texts are still Japanese; buildDeviceConfig then runs in English,
// so the notes and failureMessage come out in English while failed() still reads the stored text.
// With id 0, the program's xType fails because no board is connected.
TEST(EnglishMessages, DeviceConfigurationFailuresAndNotes) {
  const CompileResult program = compileSource("xType = \"A030-123456-0\";\nvar y;\nproc{ y = 1; }");
  InEnglish english;
  ASSERT_EQ(english.problem(), "");
  const DeviceConfig a010 = buildDeviceConfig(SymbolList{}, 0xA010, {});
  ASSERT_EQ(a010.notes.size(), 1u);
  EXPECT_EQ(a010.notes[0], "No PWM output setting for the extension interface");
  const DeviceConfig none = buildDeviceConfig(program.symbols, 0, {});
  ASSERT_TRUE(none.failed());
  EXPECT_EQ(none.failureMessage(), "error No extension interface connected");
  EXPECT_EQ(none.text, "error 拡張インターフェースが接続されていません");  // the text behind failed() stays as it is
}

}  // namespace
}  // namespace orvex::compiler
