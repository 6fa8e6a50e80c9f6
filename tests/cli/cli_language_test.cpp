// The messages' language: the exact Japanese lines without a locale, in a
// Japanese one and in C; English under an English locale, with the error
// numbers and every line where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/language_support.h"
#include "cli_runner.h"

namespace orvex::cli::test {
namespace {

using orvex::test::hasJapanese;

// The inputs of compile_ja.golden, in its order: "== NAME" starts each.
std::vector<std::string> goldenInputs(const std::string& golden) {
  std::vector<std::string> inputs;
  std::istringstream lines(golden);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("== ")) inputs.push_back(line.substr(3));
  }
  return inputs;
}

// Compiles every input named relative to the source folder, from there, as
// the golden file was made (some messages name the path given).
std::string compileAll(const std::vector<std::string>& inputs, const std::string& environment,
                       const std::string& options = "") {
  std::string all;
  const std::string inSources = "cd " + quoted(ORVEX_SOURCE_DIR) + " && " + environment;
  for (const std::string& input : inputs) {
    const CliRun run = runCli(options + "compile " + quoted(input), inSources);
    all += "== " + input + "\n" + run.out + run.err + "exit " + std::to_string(run.exitCode) + "\n";
  }
  return all;
}

std::string golden() { return readFile(std::string(ORVEX_TEST_DATA) + "/i18n/compile_ja.golden"); }

std::string withoutConfig(const std::string& vars) {
  return "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG XDG_CONFIG_HOME=" + quoted(tempPath("no_config")) + " " +
         vars;
}

// The golden output's section for the given inputs.
std::string sections(const std::string& golden, const std::vector<std::string>& inputs) {
  std::string wanted;
  for (const std::string& input : inputs) {
    const std::size_t from = golden.find("== " + input + "\n");
    const std::size_t to = golden.find("\n== ", from);
    wanted += golden.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
  }
  return wanted;
}

TEST(CliLanguage, JapaneseOutputIsByteForByteAsBefore) {
  const std::string expected = golden();
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> inputs = goldenInputs(expected);
  ASSERT_GT(inputs.size(), 30u);
  EXPECT_EQ(compileAll(inputs, withoutConfig("")), expected);
  // The other ways to the Japanese texts, on a few inputs with errors and reports.
  const std::vector<std::string> some{inputs[0], inputs[5], inputs[10], inputs[15]};
  for (const char* vars : {"LANG=C", "LANG=ja_JP.UTF-8", "LANG=en_US.UTF-8 LANGUAGE=ja"}) {
    SCOPED_TRACE(vars);
    EXPECT_EQ(compileAll(some, withoutConfig(vars)), sections(expected, some));
  }
  EXPECT_EQ(compileAll(some, withoutConfig("LANG=en_US.UTF-8"), "--lang ja "), sections(expected, some));
}

TEST(CliLanguage, EnglishLocaleGivesEnglishLinesWithTheSameNumbers) {
  const std::string expected = golden();
  const std::vector<std::string> inputs = goldenInputs(expected);
  // en_US.UTF-8 is rarely generated in containers: the language counts all the same.
  const std::string english = compileAll(inputs, withoutConfig("LANG=en_US.UTF-8"));
  std::istringstream ja(expected), en(english);
  std::string jaLine, enLine;
  const std::regex number(R"(^\*error_(\d{3}) )");
  int lines = 0;
  while (std::getline(ja, jaLine)) {
    ASSERT_TRUE(std::getline(en, enLine)) << "English output ends early before: " << jaLine;
    ++lines;
    std::smatch jaMatch, enMatch;
    if (std::regex_search(jaLine, jaMatch, number)) {
      ASSERT_TRUE(std::regex_search(enLine, enMatch, number)) << jaLine << "\n" << enLine;
      EXPECT_EQ(jaMatch[1], enMatch[1]);
    }
    if (jaLine.starts_with("== ") || jaLine.starts_with("exit ")) {
      EXPECT_EQ(enLine, jaLine);
    }
    EXPECT_FALSE(hasJapanese(enLine)) << "untranslated: " << enLine;
  }
  EXPECT_FALSE(std::getline(en, enLine)) << "English output has more lines: " << enLine;
  EXPECT_GT(lines, 100);
}

TEST(CliLanguage, StoredSettingAndArgumentChooseTheLanguage) {
  const std::string config = tempPath("config");
  std::filesystem::create_directories(config + "/Kelmar");
  std::ofstream(config + "/Kelmar/OrvexS.conf") << "[General]\nCodeFile=\nlanguage=en\n";
  const std::string source = quoted(std::string(ORVEX_TEST_DATA) + "/i18n/s15.txt");
  const std::string base = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8 XDG_CONFIG_HOME=" + quoted(config);
  const CliRun stored = runCli("compile " + source, base);
  const CliRun overridden = runCli("--lang ja compile " + source, base);
  EXPECT_NE(stored.out, overridden.out);
  EXPECT_EQ(overridden.out, runCli("compile " + source).out);
  const CliRun refused = runCli("compile " + source + " --lang klingon", base);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("klingon"), std::string::npos);
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace orvex::cli::test
