/*
 * Splits a subcommand's arguments into options and a single INPUT, and checks output paths and
 * revision numbers given on the command line. splitCommandLine fills the caller's CommandLine and
 * returns the first problem as text, or nothing when the line is usable.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <filesystem>

#include "base/text_helpers.h"

namespace orvex::cli {
namespace {

bool listed(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<std::string> splitCommandLine(int argc, char* argv[], std::string_view command,
                                            std::span<const std::string_view> valued,
                                            std::span<const std::string_view> flags, CommandLine& line) {
  // Index 0 is the program and index 1 the command, so the scan starts at 2.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A "--" name that is neither valued nor a flag falls through to the check below and is
    // reported as unknown.
    if (arg.rfind("--", 0) == 0) {
      if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
        if (!listed(valued, arg.substr(0, eq))) return "unknown option '" + std::string(arg) + "'";
        line.options.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
        continue;
      }
      if (listed(valued, arg)) {
        if (i + 1 >= argc) return std::string(arg) + " needs a value";
        // The value is the next argument, whatever it looks like, so "--out --x" takes "--x" as
        // the value.
        line.options.push_back({arg, argv[++i]});
        continue;
      }
      if (listed(flags, arg)) {
        line.options.push_back({arg, {}});
        continue;
      }
    }
    // A lone "-" is one character long, so it passes here and becomes the INPUT.
    if (arg.size() > 1 && arg[0] == '-') return "unknown option '" + std::string(arg) + "'";
    // An empty argument (a shell variable that was never set, say) names no
    // file; taken as no INPUT it would let the next argument stand in for it.
    if (arg.empty()) return std::string("an empty argument cannot be the INPUT");
    if (!line.input.empty()) return std::string("only one INPUT may be given");
    line.input = std::string(arg);
  }
  if (line.input.empty()) return std::string(command) + " needs an INPUT";
  return std::nullopt;
}

std::optional<std::string> outputPathProblem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return path + " is a folder, not a file";
  const fs::path folder = fs::path(path).parent_path();
  // A bare file name has an empty parent and is accepted as lying in the current folder.
  if (!folder.empty() && !fs::is_directory(folder, ec)) return "the folder " + folder.string() + " is not there";
  return std::nullopt;
}

std::optional<int> revisionValue(std::string_view text) {
  const int32_t revision = base::DecimalValue(text);
  // Both ends are allowed: "0" and "9999" pass, "10000" does not.
  if (text.empty() || revision < 0 || revision > 9999) return std::nullopt;
  return revision;
}

std::string revisionProblem(std::string_view text) {
  return "--revision needs a whole number from 0 to 9999, not '" + std::string(text) + "'";
}

}  // namespace orvex::cli
