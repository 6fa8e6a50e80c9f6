// orvexs-unit takes --lang like the other programs: anywhere among its
// options, refused with a clear word for a language it does not know.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Ran {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

Ran runUnit(const std::string& args) {
  Ran ran;
  const std::string command = std::string("'") + ORVEX_UNIT_PATH + "' " + args + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.output.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST(UnitLanguage, LanguageArgumentIsTakenOrRefused) {
  const Ran help = runUnit("--help --lang en");
  EXPECT_EQ(help.exitCode, 0) << help.output;
  EXPECT_NE(help.output.find("--lang ja|en"), std::string::npos) << help.output;
  const Ran refused = runUnit("--lang klingon --help");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.output.find("klingon"), std::string::npos) << refused.output;
  EXPECT_EQ(runUnit("--help --lang").exitCode, 2);
}

}  // namespace
