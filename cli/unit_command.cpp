/*
 * Parses the arguments of the unit subcommand and dispatches to one function per subcommand. list,
 * info, send and run are handled here; record, compare, write, stdalone and cmdfile have functions
 * of their own. The commands that talk to a unit follow the same order: open a session, wait for
 * its information reply, stop a running unit if asked, prepare the project, act, and close. The
 * shared helpers report failure by returning null or nullopt and putting the exit status in their
 * int& argument, and that status is returned as is.
 */
#include "cli/unit_command.h"

#include "cli/unit_support.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "compiler/device_config.h"
#include "device/live_record.h"
#include "device/unit_choice.h"
#include "device/unit_session.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/simulation_run.h"
#include "engine/simulator_setup.h"

namespace orvex::cli {

namespace {

// How long "unit send" listens for an answer after the last frame.
constexpr int kSendListenMs = 600;

using Options = UnitOptions;

// Empty pieces are dropped. For example, "a,,b," gives {a, b}, and "" gives nothing, which
// --record then refuses.
std::vector<std::string> splitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return names;
}

bool oneOf(const std::string& text, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (text == name) return true;
  }
  return false;
}

// Takes argv[2] as the subcommand. Options come as --name=value or as --name value; -o only in the
// second form. Everything else is positional. Afterwards each option is checked against the
// subcommand it belongs to, and the number of positional arguments is checked. Returns status 2 on
// a problem, or nullopt.
std::optional<int> parseArgs(int argc, char* argv[], Options& options) {
  if (argc < 3) return usageError("unit needs a command: list, info, run, send, record, compare, write, stdalone or cmdfile");
  options.sub = argv[2];
  const std::string& sub = options.sub;
  if (!oneOf(sub, {"list", "info", "run", "send", "record", "compare", "write", "stdalone", "cmdfile"})) {
    return usageError("unknown unit command '" + sub + "'");
  }
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool inlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inlineValue = true;
      }
    } else if (arg != "-o" && !(sub == "send" && !arg.empty() && arg[0] == '#') && arg.rfind("-", 0) == 0 &&
               arg != "-") {
      return usageError("unknown option '" + arg + "'");
    }
    if (arg.rfind("--", 0) != 0 && arg != "-o") {
      options.positional.push_back(arg);
      continue;
    }
    // Flags may not carry "=value". Valued options without "=" take the next argument, whatever it
    // looks like.
    const bool flag = oneOf(arg, {"--json", "--log", "--erase"});
    const bool valued = oneOf(arg, {"--unit", "--time", "--set", "--thin", "--record", "--csv", "-o", "--tolerance"});
    if (!flag && !valued) return usageError("unknown option '" + arg + "'");
    if (flag) {
      if (inlineValue) return usageError(arg + " takes no value");
      if (arg == "--json") options.json = true;
      if (arg == "--log") options.log = true;
      if (arg == "--erase") options.erase = true;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) return usageError(arg + " needs a value");
      value = argv[++i];
    }
    if (arg == "--unit") {
      options.unit = value;
    } else if (arg == "--time") {
      const std::optional<double> t = engine::fieldValue(value);
      if (!t || !(*t > 0)) return usageError("--time needs seconds above 0, not '" + value + "'");
      options.time = value;
    } else if (arg == "--thin") {
      const std::optional<double> n = engine::fieldValue(value);
      // Only whole numbers from 1 to 255 pass; "2.5" fails the floor check. The text is kept as
      // typed.
      if (!n || *n < 1 || *n > 255 || *n != std::floor(*n)) return usageError("--thin needs a whole number from 1 to 255");
      options.thin = value;
    } else if (arg == "--record") {
      options.record = splitNames(value);
      if (options.record->empty()) return usageError("--record needs at least one signal name");
    } else if (arg == "--csv") {
      if (value.empty()) return usageError("--csv needs a file name or '-'");
      options.csv = value;
    } else if (arg == "-o") {
      if (value.empty()) return usageError("-o needs a file name");
      options.output = value;
    } else if (arg == "--tolerance") {
      const std::optional<double> x = engine::fieldValue(value);
      if (!x || *x < 0) return usageError("--tolerance needs a number of 0 or more");
      options.tolerance = *x;
    } else {
      const std::size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return usageError("--set needs NAME=VALUE, not '" + value + "'");
      options.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    }
  }
  const bool project = oneOf(sub, {"run", "record", "compare", "write", "cmdfile"});
  const bool timed = oneOf(sub, {"run", "record", "compare"});
  if (options.json && sub != "info") return usageError("--json belongs to unit info");
  // --set is allowed for every project subcommand, including write and cmdfile. The next line
  // keeps --time to run, record and compare.
  if ((options.time || !options.sets.empty()) && !project) return usageError("--time and --set belong to unit run");
  if (options.time && !timed) return usageError("--time belongs to unit run, record and compare");
  if ((options.thin || options.record) && !oneOf(sub, {"record", "compare"})) {
    return usageError("--thin and --record belong to unit record and compare");
  }
  if (options.csv && sub != "record") return usageError("--csv belongs to unit record");
  if (options.output && sub != "cmdfile") return usageError("-o belongs to unit cmdfile");
  if (options.tolerance && sub != "compare") return usageError("--tolerance belongs to unit compare");
  if (options.erase && sub != "write") return usageError("--erase belongs to unit write");
  // run, record, compare, write and cmdfile all take exactly one project path.
  if (project && options.positional.size() != 1) return usageError("unit " + sub + " needs exactly one PROJECT");
  if (sub == "record" && !options.csv) return usageError("unit record needs --csv FILE (or - for stdout)");
  if (sub == "send" && options.positional.empty()) return usageError("unit send needs at least one FRAME");
  if (sub == "stdalone" && (options.positional.size() != 1 || !oneOf(options.positional[0], {"on", "off"}))) {
    return usageError("unit stdalone needs on or off");
  }
  if ((sub == "list" || sub == "info") && !options.positional.empty()) {
    return usageError("unexpected argument '" + options.positional.front() + "'");
  }
  return std::nullopt;
}

// Upper-case hex, zero-padded to digits. For example, hex(0x1A, 4) gives "001A".
std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Needs no session, only a link. An empty listing is reported as a failure, so scripts can test
// for an attached unit.
int listCommand(const Options& options) {
  Result<device::UnitChoice> choice = device::chooseUnitFromEnvironment(options.unit);
  if (!choice) return usageError(choice.status().message());
  std::unique_ptr<device::UsbLink> link = device::makeUnitLink(*choice);
  const Result<std::vector<device::DeviceNode>> nodes = link->listDevices();
  if (!nodes) return failure("the device listing failed on " + choice->describe() + ": " + nodes.status().message());
  if (nodes->empty()) return failure("no unit attached on " + choice->describe());
  for (const std::string& line : device::deviceListingLines(nodes)) std::printf("%s\n", line.c_str());
  return 0;
}

// The unit is closed before printing, so nothing is printed unless the information reply arrived.
int infoCommand(const Options& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session = openSession(options, status);
  if (!session) return status;
  const std::optional<device::InfoOutcome> info = awaitInfo(*session, status);
  session->closeUnit();
  if (!info) return status;
  const device::InfoReply& r = info->reply;
  const device::FlashUse& f = r.flash;
  if (options.json) {
    std::printf(
        "{\"revision\": %d, \"model\": %s, \"exId\": %u, \"gMode\": %d, \"stdAlone\": %d, "
        "\"addrSW\": %u, \"addrTBL\": %u, \"addrCMD\": %u, \"usedSw\": %lld, \"usedTbl\": %lld, \"usedCmd\": %lld, "
        "\"freeSw\": %lld, \"freeTbl\": %lld, \"freeCmd\": %lld, \"branchPad\": %s, \"userLimitAbs\": %s, "
        "\"oldFlashMap\": %s, \"status\": %s}\n",
        r.info.deviceRevision, jsonString(r.model).c_str(), r.exId, r.gMode, r.stdAlone, r.addrSW, r.addrTBL,
        r.addrCMD, static_cast<long long>(f.usedSw), static_cast<long long>(f.usedTbl),
        static_cast<long long>(f.usedCmd), static_cast<long long>(f.freeSw), static_cast<long long>(f.freeTbl),
        static_cast<long long>(f.freeCmd), r.info.branchPad ? "true" : "false", r.info.userLimitAbs ? "true" : "false",
        r.info.oldFlashMap ? "true" : "false", jsonString(info->statusText).c_str());
    return 0;
  }
  std::printf("%s\n", info->statusText.c_str());
  std::printf("revision  %s\nmodel     %s\nexId      %s\ngMode     %d\nstdAlone  %d\n", r.revisionText.c_str(),
              r.model.c_str(), hex(r.exId, 4).c_str(), r.gMode, r.stdAlone);
  std::printf("addrSW    %s  used %lld  free %lld\n", hex(r.addrSW, 8).c_str(), static_cast<long long>(f.usedSw),
              static_cast<long long>(f.freeSw));
  std::printf("addrTBL   %s  used %lld  free %lld\n", hex(r.addrTBL, 8).c_str(), static_cast<long long>(f.usedTbl),
              static_cast<long long>(f.freeTbl));
  std::printf("addrCMD   %s  used %lld  free %lld\n", hex(r.addrCMD, 8).c_str(), static_cast<long long>(f.usedCmd),
              static_cast<long long>(f.freeCmd));
  for (const std::string& line : info->summary) std::printf("%s\n", line.c_str());
  return 0;
}

// Keeps bytes from 0x20 up, except 0x7F, and shows the others as \xNN. For example, a carriage
// return prints as \x0D.
std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Sends each positional frame in order, stopping at the first send error, and then prints whatever
// the unit answered.
int sendCommandLine(const Options& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session = openSession(options, status);
  if (!session) return status;
  // The open asked for the information; it is not what the user sent for.
  sleepMs(device::kInfoTimerMs);
  device::drainReceive(session->link());
  for (const std::string& frame : options.positional) {
    if (Status sent = session->sendCommand(frame); !sent) return failure("sending " + frame + ": " + sent.message());
  }
  std::string answer;
  auto quietSince = Clock::now();
  const auto started = Clock::now();
  // Listening ends 600 ms after the last data arrived, or 600 ms after sending if nothing arrives.
  // It never runs past 5 seconds in all.
  while (secondsSince(quietSince) < kSendListenMs / 1000.0 && secondsSince(started) < 5.0) {
    sleepMs(20);
    Result<std::size_t> waiting = session->link().queueStatus();
    if (!waiting) return failure("the unit went away: " + waiting.status().message());
    if (*waiting == 0) continue;
    Result<std::string> got = session->link().read(*waiting);
    if (!got) return failure("the unit went away: " + got.status().message());
    answer += *got;
    quietSince = Clock::now();
  }
  if (!answer.empty()) std::printf("%s\n", printable(answer).c_str());
  std::printf("%ld characters sent, %zu received\n", session->cntCmd(), answer.size());
  session->link().close();
  return 0;
}

// Starts the prepared program on the unit. It then polls the live records every 20 ms until the
// last cycle of recTime arrives, the run time passes without records to count, the link fails, or
// the unit stays silent too long.
int runCommand(const Options& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session = openSession(options, status);
  if (!session) return status;
  const std::optional<device::InfoOutcome> info = awaitInfo(*session, status);
  if (!info) return status;
  // A unit found running is stopped, as answering Yes to the question does.
  if (info->askStopRunningUnit) session->answerStopRunningUnit(true);
  std::unique_ptr<PreparedRun> prepared = prepareProject(options, info->reply.info, info->reply.exId, status);
  if (!prepared) return status;

  device::DeviceRunRequest request = prepared->request();
  Result<device::RunStartOutcome> started = session->startDeviceRun(request);
  if (!started) return failure(started.status().message());

  const double periodMs = request.periodMs;
  const double seconds = prepared->run->parameters().recTime;
  // The number of cycles in recTime. For example, 2 s at a 10 ms period gives 200, so the run ends
  // once a record stamped 199 arrives.
  const auto lastCycle = static_cast<std::uint64_t>(std::ceil(seconds * 1000.0 / periodMs));
  std::shared_ptr<device::ReceiveShared> receive = session->receiveState();
  const auto begun = Clock::now();
  auto heard = Clock::now();
  long seen = 0;
  std::string problem;
  for (;;) {
    sleepMs(20);
    if (!receive->failure().empty()) {
      problem = "the unit went away during the run: " + receive->failure();
      break;
    }
    if (receive->records > seen) {
      seen = receive->records;
      heard = Clock::now();
      if (receive->latest().stamp + 1 >= lastCycle) break;
    }
    if (request.thinningEditZero && secondsSince(begun) >= seconds) break;  // no records to count by
    if (!request.thinningEditZero && secondsSince(heard) > kSilenceSeconds) {
      problem = "the unit sent no live records for " + std::to_string(static_cast<int>(kSilenceSeconds)) + " s";
      break;
    }
  }
  // The count and the last record are taken before the stop, and the stop and close happen even
  // when a problem ended the loop.
  const long records = receive->records;
  const std::optional<device::LiveRecord> last =
      records > 0 ? std::optional<device::LiveRecord>(receive->latest()) : std::nullopt;
  const device::StopOutcome stopped = session->stopDeviceRun();
  if (stopped.purgeFailed) std::fprintf(stderr, "orvexs-cli: %s\n", device::kPurgeFailed);
  session->closeUnit();
  if (!problem.empty()) return failure(problem);

  std::printf("%ld characters sent, %ld live records received\n", started->cntCmd, records);
  if (last) {
    std::printf("last record: cycle %u, t=%.6g s", last->stamp, last->stamp * periodMs / 1000.0);
    const std::vector<std::string>& names = prepared->setup.recorded;
    for (std::size_t i = 0; i < last->values.size() && i < names.size(); ++i) {
      // Each value holds the 32 bits of a float and is reinterpreted, not converted. The time
      // printed is stamp times the period; for example, stamp 199 at 10 ms gives t=1.99 s.
      std::printf(", %s=%.9g", names[i].c_str(), static_cast<double>(std::bit_cast<float>(last->values[i])));
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int unitCommand(int argc, char* argv[]) {
  Options options;
  if (std::optional<int> problem = parseArgs(argc, argv, options)) return *problem;
  if (options.sub == "list") return listCommand(options);
  if (options.sub == "info") return infoCommand(options);
  if (options.sub == "send") return sendCommandLine(options);
  if (options.sub == "record") return recordCommand(options);
  if (options.sub == "compare") return compareCommand(options);
  if (options.sub == "write") return writeCommand(options);
  if (options.sub == "stdalone") return standAloneCommand(options);
  if (options.sub == "cmdfile") return commandFileCommand(options);
  // run is the only subcommand left, since parseArgs refuses every other name.
  return runCommand(options);
}

}  // namespace orvex::cli
