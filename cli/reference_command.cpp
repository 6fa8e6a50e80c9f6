/*
 * Handles the reference command. It reads an optional output file from argv[2] onward, builds the
 * reference page, and writes it either to stdout or to that file.
 */
#include "cli/reference_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/safe_write.h"
#include "cli/command_line.h"
#include "cli/usage.h"
#include "reference/reference_page.h"

namespace orvex::cli {

namespace {

int usageError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n%s", message.c_str(), kReferenceUsage);
  return 2;
}

}  // namespace

int referenceCommand(int argc, char* argv[]) {
  std::optional<std::string> output;
  // Accepts -o or --output followed by a value, or --output=NAME. Any other argument, a second
  // output file or an empty name ends the command with status 2.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view value;
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= argc) return usageError("option " + std::string(arg) + " needs a value");
      value = argv[++i];
    } else if (arg.starts_with("--output=")) {
      // 9 is the length of "--output=", so value is the text after it.
      value = arg.substr(9);
    } else {
      return usageError("unexpected argument '" + std::string(arg) + "'");
    }
    if (output) return usageError("the output file is given twice");
    if (value.empty()) return usageError("option -o needs a file name");
    output = std::string(value);
  }

  const std::string page = reference::referencePage();
  // With no file given, or with "-", the page goes to stdout.
  if (!output || *output == "-") {
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;  // main() reports a failed write to stdout
  }
  std::string problem;
  // The path is checked first, so a missing folder or a folder in the file's place is reported in
  // those words. Otherwise a failed write reports its own status message.
  if (std::optional<std::string> path = outputPathProblem(*output)) {
    problem = *path;
  } else if (const Status written = base::writeFileReplacing(*output, page); !written.isOk()) {
    problem = written.message();
  }
  if (problem.empty()) return 0;
  std::fprintf(stderr, "orvexs-cli: %s\n", problem.c_str());
  return 2;
}

}  // namespace orvex::cli
