// orvexs-cli reference: the page on stdout or into a file, and its usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli_runner.h"
#include "reference/reference_page.h"

namespace {

using orvex::cli::test::quoted;
using orvex::cli::test::runCli;
using orvex::cli::test::tempPath;

// The expected page comes from referencePage() linked into the test, so the program's output must
// equal it byte for byte.
TEST(CliReference, WritesThePage) {
  const std::string page = orvex::reference::referencePage();
  // -o - means stdout, the same as giving no -o.
  for (const char* args : {"reference", "reference -o -"}) {
    const auto toStdout = runCli(args);
    EXPECT_EQ(toStdout.exitCode, 0) << args << ": " << toStdout.err;
    EXPECT_EQ(toStdout.out, page) << args;
    EXPECT_EQ(toStdout.err, "") << args;
  }

  const std::string path = tempPath("reference.html");
  for (const std::string& args : {"reference -o " + quoted(path), "reference --output=" + quoted(path)}) {
    // Removed first, so a file left by the previous form cannot make this one pass.
    std::filesystem::remove(path);
    const auto toFile = runCli(args);
    EXPECT_EQ(toFile.exitCode, 0) << args << ": " << toFile.err;
    EXPECT_EQ(toFile.out, "") << args;
    // Read in binary so that no line-end translation hides a difference.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), page) << args;
  }
  std::filesystem::remove(path);
}

// Every row must exit 2 and write nothing on stdout.
TEST(CliReference, UsageAndFileErrors) {
  // The last two rows aim -o at a missing folder and at the temporary folder itself.
  const struct {
    std::string args;
    std::string errHas;
  } rows[] = {
      {"reference -o", "option -o needs a value"},
      {"reference page.html", "unexpected argument 'page.html'"},
      {"reference -o a.html -o b.html", "the output file is given twice"},
      {"reference -o " + quoted(tempPath("no_such_folder/r.html")), "is not there"},
      {"reference -o " + quoted(std::filesystem::temp_directory_path().string()), "is a folder"},
  };
  for (const auto& row : rows) {
    const auto run = runCli(row.args);
    EXPECT_EQ(run.exitCode, 2) << row.args;
    EXPECT_NE(run.err.find(row.errHas), std::string::npos) << row.args << ": " << run.err;
    EXPECT_EQ(run.out, "") << row.args;
  }
  // --help exits 0, and its usage text covers the reference command.
  const auto help = runCli("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: orvexs-cli reference [-o FILE]"), std::string::npos);
}

}  // namespace
