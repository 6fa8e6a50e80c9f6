// orvexs-cli's command line: the input is the arguments after the program
// name, each ended by a NUL (a last one without NUL counts too). The first
// picks the command; its own parsing takes the rest, as the program would
// before running anything. The shared splitter is checked on its own as
// well: "--name=value" and "--name value" must read alike.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/cli_args/cli_parsers.h"
#include "cli/command_line.h"

namespace {

constexpr std::size_t kMaxArguments = 64;

struct Arguments {
  std::vector<std::string> texts;
  std::vector<char*> argv;  // the program name, the texts, a null

  explicit Arguments(std::vector<std::string> given) : texts(std::move(given)) {
    texts.insert(texts.begin(), "orvexs-cli");
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(texts.size()); }
};

std::vector<std::string> splitAtNul(std::string_view data) {
  std::vector<std::string> out;
  while (!data.empty() && out.size() < kMaxArguments) {
    const std::size_t end = data.find('\0');
    out.emplace_back(data.substr(0, end));
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return out;
}

// The splitter with a small set of options; both spellings of a valued
// option must give the same outcome.
void checkSplitter(const std::vector<std::string>& given) {
  using namespace orvex::cli;
  static constexpr std::string_view kValued[] = {"--time", "--set"};
  static constexpr std::string_view kFlags[] = {"--log"};
  // Only an argument in an option's place is spread: the one after a bare
  // "--time" is its value, whatever it looks like.
  std::vector<std::string> spread{"simulate"};
  bool valueNext = false;
  for (std::size_t i = 1; i < given.size(); ++i) {
    const std::string& arg = given[i];
    const std::size_t eq = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, eq);
    if (!valueNext && arg.rfind("--", 0) == 0 && eq != std::string::npos && (name == "--time" || name == "--set")) {
      spread.emplace_back(name);
      spread.push_back(arg.substr(eq + 1));
    } else {
      spread.push_back(arg);
      valueNext = !valueNext && (arg == "--time" || arg == "--set");
      continue;
    }
    valueNext = false;
  }
  std::vector<std::string> joinedTexts(given);
  if (joinedTexts.empty()) joinedTexts.emplace_back("simulate");
  Arguments joined(joinedTexts), apart(spread);
  CommandLine a, b;
  const std::optional<std::string> pa = splitCommandLine(joined.argc(), joined.argv.data(), "simulate", kValued, kFlags, a);
  const std::optional<std::string> pb = splitCommandLine(apart.argc(), apart.argv.data(), "simulate", kValued, kFlags, b);
  if (pa.has_value() != pb.has_value()) __builtin_trap();
  if (pa) return;
  if (a.input.empty() || a.input != b.input || a.options.size() != b.options.size()) __builtin_trap();
  for (std::size_t i = 0; i < a.options.size(); ++i) {
    if (a.options[i].name != b.options[i].name || a.options[i].value != b.options[i].value) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex::fuzz;
  const std::vector<std::string> given = splitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  checkSplitter(given);
  if (given.empty()) return 0;
  Arguments args(given);
  const std::string& command = given.front();
  int status = 0;
  if (command == "compile") {
    status = parseCompileArguments(args.argc(), args.argv.data());
  } else if (command == "simulate") {
    status = parseSimulateArguments(args.argc(), args.argv.data());
  } else if (command == "sweep") {
    status = parseSweepArguments(args.argc(), args.argv.data());
  } else if (command == "unit") {
    status = parseUnitArguments(args.argc(), args.argv.data());
  }
  // A usage problem is exit status 2, never anything else.
  if (status != 0 && status != 2) __builtin_trap();
  return 0;
}
