// Runs orvexs-cli as a user does, through the shell, and keeps what it wrote
// to stdout and stderr and its exit status. Shared by the tests in tests/cli.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvex::cli::test {

struct CliRun {
  int exitCode = -1;  // -1 when the program did not end with an exit status
  std::string out;
  std::string err;
};

// A text as one word for the shell.
inline std::string quoted(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// A file name in the temporary folder, unique to this test process.
// A whole file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("orvex_cli_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// The environment every run starts from: the untranslated (Japanese) texts
// whatever the developer's locale or stored language setting.
inline const std::string kJapaneseEnvironment =
    "env -u LANGUAGE -u LC_MESSAGES LC_ALL=C XDG_CONFIG_HOME=" + quoted(tempPath("no_config"));

// Runs the program with args, a command-line tail already quoted where needed.
// `environment` is an env(1) command line the program runs under.
inline CliRun runCli(const std::string& args, const std::string& environment = kJapaneseEnvironment) {
  const std::string errPath = tempPath("stderr.txt");
  const std::string command = environment + " " + quoted(ORVEX_CLI_PATH) + " " + args + " 2>" + quoted(errPath);
  CliRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errPath, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  std::filesystem::remove(errPath);
  return run;
}

}  // namespace orvex::cli::test
