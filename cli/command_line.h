// The command line of one orvexs-cli command: its INPUT and its options, in
// the forms both commands accept ("--name value", "--name=value", flags).
// Each command gives the names it knows and reads the values itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::cli {

struct CommandOption {
  std::string_view name;   // "--period"
  std::string_view value;  // empty for a flag
};

struct CommandLine {
  std::string input;
  std::vector<CommandOption> options;  // in the order given
};

// Splits argv[2..] (argv[1] is the command). `valued` names the options that
// take a value, `flags` those that take none; anything else starting with "-"
// is unknown. Exactly one INPUT must be given. Returns the problem in words,
// or nothing.
std::optional<std::string> splitCommandLine(int argc, char* argv[], std::string_view command,
                                            std::span<const std::string_view> valued,
                                            std::span<const std::string_view> flags, CommandLine& line);

// Why an output file cannot be written at path, found before a run rather
// than after it: the path is a folder, or its folder is not there. Nothing
// when it may be written (the write still reports its own failures).
std::optional<std::string> outputPathProblem(const std::string& path);

// The value of --revision: a whole number from 0 to 9999.
std::optional<int> revisionValue(std::string_view text);
std::string revisionProblem(std::string_view text);

}  // namespace orvex::cli
