/*
 * Parses the virtual unit's command line into UnitCommandLine, taking each option as "--name
 * value" or "--name=value" and checking its value against the range named in kUnitUsage. The first
 * problem found is returned as a message, and nullopt means the whole line is accepted. Unit
 * settings keep the struct's defaults unless given, while socketPath is first set from
 * defaultSocketPath. --fault may repeat, each occurrence setting one field of UnitFaults.
 */
#include "unit/unit_options.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

namespace orvex::unit {

const char* const kUnitUsage =
    "usage: orvexs-unit [--socket PATH] [--revision N] [--board XXXX] [--speed X] [--flash FILE]\n"
    "                   [--fault KIND]... [--verbose]\n"
    "  --socket PATH     where the unit listens (default: $XDG_RUNTIME_DIR/orvexs-unit.sock)\n"
    "  --revision N      firmware revision the unit reports, 0..9999 (default 40)\n"
    "  --board XXXX      extension board identifier in hex, as \"EXID=\" reports it (default 0000)\n"
    "  --speed X         unit time per real time: 2 runs twice as fast (default 1)\n"
    "  --flash FILE      keep the flash (stored program, stand-alone switch) in FILE\n"
    "  --fault KIND      garbage:RATE   noise bytes before a live record with chance RATE (0..1)\n"
    "                    cut-records    every seventh live record is cut short\n"
    "                    no-info        never answer the information request\n"
    "                    slow-info:MS   answer it MS milliseconds late\n"
    "                    unplug:SECONDS vanish SECONDS after the start\n"
    "  --verbose         log every frame\n"
    "  --lang ja|en      language of the run errors in the log (default: the locale)\n"
    "Point the programs at it with --unit socket:PATH or ORVEXS_UNIT=socket:PATH.\n"
    "Ends on SIGINT or SIGTERM.\n";

namespace {

std::optional<double> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must parse as a finite number, e.g. "1.5" passes while "1.5x", "" and "inf" are
  // refused.
  if (end == nullptr || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> parseFault(const std::string& text, UnitFaults& faults) {
  const std::size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  // Without a colon the value is empty, which the number-valued kinds then refuse, e.g. "garbage"
  // alone.
  const std::string value = colon == std::string::npos ? "" : text.substr(colon + 1);
  // Flag faults refuse a value, so "cut-records:1" falls through to unknown fault.
  if (kind == "cut-records" && value.empty()) {
    faults.cutRecords = true;
  } else if (kind == "no-info" && value.empty()) {
    faults.noInfo = true;
  } else if (kind == "garbage") {
    const std::optional<double> rate = number(value);
    if (!rate || *rate < 0 || *rate > 1) return "--fault garbage:RATE needs a rate from 0 to 1";
    faults.garbageRate = *rate;
  } else if (kind == "slow-info") {
    const std::optional<double> ms = number(value);
    if (!ms || *ms < 0 || *ms > 600000) return "--fault slow-info:MS needs milliseconds from 0 to 600000";
    // The milliseconds are truncated, e.g. "slow-info:1.9" sets 1.
    faults.slowInfoMs = static_cast<int>(*ms);
  } else if (kind == "unplug") {
    const std::optional<double> seconds = number(value);
    if (!seconds || *seconds < 0) return "--fault unplug:SECONDS needs seconds of 0 or more";
    faults.unplugAfter = *seconds;
  } else {
    return "unknown fault '" + text + "'";
  }
  return std::nullopt;
}

}  // namespace

std::string defaultSocketPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    return std::string(runtime) + "/orvexs-unit.sock";
  }
  // Without XDG_RUNTIME_DIR the path carries the user id, e.g. uid 1000 gives
  // "/tmp/orvexs-unit-1000.sock".
  return "/tmp/orvexs-unit-" + std::to_string(::getuid()) + ".sock";
}

std::optional<std::string> parseUnitCommandLine(const std::vector<std::string>& args, UnitCommandLine& line) {
  line.socketPath = defaultSocketPath();
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    // Only arguments starting with "--" split at the first '=', e.g. "--speed=2" gives name
    // "--speed" and value "2"; "--help=x" still counts as help.
    if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name == "--help" || name == "-h") {
      line.help = true;
      continue;
    }
    if (name == "--verbose") {
      line.unit.verbose = true;
      continue;
    }
    static const char* const kValued[] = {"--socket", "--revision", "--board", "--speed", "--flash", "--fault"};
    bool valued = false;
    for (const char* known : kValued) valued = valued || name == known;
    // Any argument not listed, positional ones included, ends the parse.
    if (!valued) return "unknown option '" + args[i] + "'";
    if (!hasValue) {
      if (i + 1 >= args.size()) return name + " needs a value";
      // The next argument is taken as the value even if it looks like an option, e.g. "--socket
      // --verbose" sets the path "--verbose".
      value = args[++i];
    }
    if (name == "--socket") {
      if (value.empty()) return "--socket needs a path";
      line.socketPath = value;
    } else if (name == "--revision") {
      const std::optional<double> n = number(value);
      // Whole numbers only, e.g. "40" and "40.0" pass while "40.5" is refused.
      if (!n || *n < 0 || *n > 9999 || *n != std::floor(*n)) return "--revision needs a whole number from 0 to 9999";
      line.unit.revision = static_cast<int>(*n);
    } else if (name == "--board") {
      char* end = nullptr;
      const unsigned long board = std::strtoul(value.c_str(), &end, 16);
      // The value must be one to four characters, all consumed as hexadecimal, e.g. "C010" sets
      // 0xC010.
      if (value.empty() || value.size() > 4 || *end != '\0') return "--board needs up to four hex digits, e.g. C010";
      line.unit.board = static_cast<unsigned>(board);
    } else if (name == "--speed") {
      const std::optional<double> speed = number(value);
      // Both ends are allowed: 0.001 and 1000 pass, 0 is refused.
      if (!speed || *speed < 0.001 || *speed > 1000) return "--speed needs a factor from 0.001 to 1000";
      line.unit.speed = *speed;
    } else if (name == "--flash") {
      if (value.empty()) return "--flash needs a file name";
      line.unit.flashPath = value;
    } else if (name == "--fault") {
      // A later --fault of the same kind overrides the earlier one, as does a repeated valued
      // option.
      if (std::optional<std::string> problem = parseFault(value, line.unit.faults)) return problem;
    }
  }
  return std::nullopt;
}

}  // namespace orvex::unit
