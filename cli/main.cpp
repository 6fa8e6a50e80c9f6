// orvexs-cli: the headless front end. Argument parsing and printing only.
//
//   orvexs-cli compile INPUT [--emit KIND] [--revision N] [--warn]
//
// INPUT is a project (.wfp) or one source file. Without --emit the message
// pane's lines go to stdout; with --emit the chosen listing goes to stdout
// and the message lines to stderr. --warn adds the compile's notice lines
// (new parameters, calls that write their arguments) on stderr, so stdout
// stays the message pane's exact lines. Exit status: 0 when the compile
// succeeded, 1 with compile errors or a program that may not run, 2 for a
// usage or file problem.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hex_text.h"
#include "base/i18n.h"
#include "base/project_sources.h"
#include "cli/command_line.h"
#include "cli/reference_command.h"
#include "cli/simulate_command.h"
#include "cli/unit_command.h"
#include "cli/sweep_command.h"
#include "cli/usage.h"
#include "compiler/compiler.h"
#include "compiler/listing.h"
#include "device/device_info.h"

namespace {

enum class Emit { Messages, Tokens, Trace, Code, Words, Symbols };

struct Options {
  std::string input;
  Emit emit = Emit::Messages;
  std::optional<int> revision;
  bool warn = false;
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n%s", message.c_str(), orvex::cli::kCompileUsage);
  return 2;
}

std::optional<Emit> emitKind(std::string_view name) {
  if (name == "tokens") return Emit::Tokens;
  if (name == "trace") return Emit::Trace;
  if (name == "code") return Emit::Code;
  if (name == "words") return Emit::Words;
  if (name == "symbols") return Emit::Symbols;
  return std::nullopt;
}

// Parses the arguments after "compile". On a problem, the exit code to return.
std::optional<int> parseCompileArgs(int argc, char* argv[], Options& options) {
  static constexpr std::string_view kValued[] = {"--emit", "--revision"};
  static constexpr std::string_view kFlags[] = {"--warn"};
  orvex::cli::CommandLine line;
  if (std::optional<std::string> problem =
          orvex::cli::splitCommandLine(argc, argv, "compile", kValued, kFlags, line)) {
    return usageError(*problem);
  }
  options.input = line.input;
  for (const auto& [name, value] : line.options) {
    if (name == "--emit") {
      std::optional<Emit> kind = emitKind(value);
      if (!kind) return usageError("unknown listing '" + std::string(value) + "' for --emit");
      options.emit = *kind;
    } else if (name == "--revision") {
      options.revision = orvex::cli::revisionValue(value);
      if (!options.revision) return usageError(orvex::cli::revisionProblem(value));
    } else if (name == "--warn") {
      options.warn = true;
    }
  }
  return std::nullopt;
}

void printLines(std::FILE* out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
}

// The code words, four upper-case hex digits a line.
std::vector<std::string> wordLines(const std::vector<uint16_t>& codeWords) {
  std::vector<std::string> words;
  words.reserve(codeWords.size());
  for (uint16_t w : codeWords) words.push_back(orvex::base::HexDigits(w, 4));
  return words;
}

int compileCommand(int argc, char* argv[]) {
  Options options;
  if (std::optional<int> problem = parseCompileArgs(argc, argv, options)) return *problem;

  orvex::Result<orvex::base::ProjectSources> sources = orvex::base::loadProjectSources(options.input);
  if (!sources) {
    std::fprintf(stderr, "orvexs-cli: %s\n", sources.status().message().c_str());
    return 2;
  }
  for (const std::string& note : sources->notes) std::fprintf(stderr, "orvexs-cli: %s\n", note.c_str());
  orvex::compiler::CompileInput& input = sources->input;
  if (options.revision) input.device = orvex::device::deviceInfoForRevision(*options.revision);

  orvex::compiler::CompileResult result = orvex::compiler::compile(input);
  // With a listing on stdout the messages go to stderr, so the listing stays clean.
  printLines(options.emit == Emit::Messages ? stdout : stderr, result.messages);
  switch (options.emit) {
    case Emit::Tokens:
      printLines(stdout, orvex::compiler::tokenListing(result.tokens));
      break;
    case Emit::Trace:
      printLines(stdout, result.trace);
      break;
    case Emit::Symbols:
      printLines(stdout, orvex::compiler::symbolListing(result.symbols));
      break;
    case Emit::Code:
      if (result.succeeded) printLines(stdout, {result.ExecCodeText});
      break;
    case Emit::Words:
      if (result.succeeded) printLines(stdout, wordLines(result.CodeWords));
      break;
    case Emit::Messages:
      break;
  }
  // What the desktop program shows in message boxes.
  for (const std::string& notice : result.notices) std::fprintf(stderr, "orvexs-cli: %s\n", notice.c_str());
  if (options.warn) printLines(stderr, result.noticeLines);
  std::fflush(stdout);
  // A program that may not run (over a limit, not convertible) fails too.
  return result.errorCount > 0 || !result.succeeded ? 1 : 0;
}

// A problem before any command was chosen: the usage of every command.
int commandError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n%s", message.c_str(), orvex::cli::helpText().c_str());
  return 2;
}

int runCommand(int argc, char* argv[]) {
  if (argc < 2) return commandError("no command given");
  std::string_view command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(orvex::cli::helpText().c_str(), stdout);
    return 0;
  }
  if (command == "compile") return compileCommand(argc, argv);
  if (command == "simulate") return orvex::cli::simulateCommand(argc, argv);
  if (command == "unit") return orvex::cli::unitCommand(argc, argv);
  if (command == "sweep") return orvex::cli::sweepCommand(argc, argv);
  if (command == "reference") return orvex::cli::referenceCommand(argc, argv);
  return commandError("unknown command '" + std::string(command) + "'");
}

}  // namespace

int main(int argc, char* argv[]) {
  // --lang may stand anywhere; the commands never see it.
  std::vector<std::string> args(argv + 1, argv + argc);
  const orvex::Result<std::optional<orvex::base::Language>> language = orvex::base::TakeLanguageArgument(args);
  if (!language) return commandError(language.status().message());
  const std::string problem = orvex::base::ChooseLanguage(
      orvex::base::StartLanguage(*language, orvex::base::StoredLanguage()));
  if (!problem.empty()) std::fprintf(stderr, "orvexs-cli: %s\n", problem.c_str());
  std::vector<char*> rest{argv[0]};
  for (std::string& arg : args) rest.push_back(arg.data());
  rest.push_back(nullptr);

  const int status = runCommand(static_cast<int>(rest.size()) - 1, rest.data());
  // A listing or CSV that did not reach stdout (a full disk) is no success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "orvexs-cli: cannot write to the standard output: %s\n", std::strerror(errno));
    return status == 0 ? 2 : status;
  }
  return status;
}
