#include "cli/unit_command.h"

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

const char* const kUnitUsage =
    "usage: orvexs-cli unit list [--unit U]\n"
    "       orvexs-cli unit info [--json] [--unit U]\n"
    "       orvexs-cli unit run PROJECT [--time T] [--set NAME=VALUE]... [--unit U]\n"
    "       orvexs-cli unit send FRAME... [--unit U]\n"
    "  --unit U          ftdi (the USB bridge, default) or socket:PATH (orvexs-unit);\n"
    "                    without it the environment variable ORVEXS_UNIT decides\n"
    "  --json            print the information as one JSON object\n"
    "  --time T          seconds of unit time to run (default: the project's #recTime=)\n"
    "  --set NAME=VALUE  value of a parameter for the run (default: the project's @ line)\n"
    "  --log             copy the monitor's lines (every frame sent) to stderr\n";

namespace {

using Clock = std::chrono::steady_clock;

// A unit that sends nothing for this long during a run has gone.
constexpr double kSilenceSeconds = 5.0;
// How long "unit send" listens for an answer after the last frame.
constexpr int kSendListenMs = 600;

struct Options {
  std::string sub;
  std::vector<std::string> positional;
  std::optional<std::string> unit;
  bool json = false;
  bool log = false;
  std::optional<std::string> time;
  std::vector<std::pair<std::string, std::string>> sets;
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n%s", message.c_str(), kUnitUsage);
  return 2;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n", message.c_str());
  return 1;
}

std::optional<int> parseArgs(int argc, char* argv[], Options& options) {
  if (argc < 3) return usageError("unit needs a command: list, info, run or send");
  options.sub = argv[2];
  if (options.sub != "list" && options.sub != "info" && options.sub != "run" && options.sub != "send") {
    return usageError("unknown unit command '" + options.sub + "'");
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
    } else if (!(options.sub == "send" && !arg.empty() && arg[0] == '#') && arg.rfind("-", 0) == 0 && arg != "-") {
      return usageError("unknown option '" + arg + "'");
    }
    if (arg.rfind("--", 0) != 0) {
      options.positional.push_back(arg);
      continue;
    }
    const bool flag = arg == "--json" || arg == "--log";
    const bool valued = arg == "--unit" || arg == "--time" || arg == "--set";
    if (!flag && !valued) return usageError("unknown option '" + arg + "'");
    if (flag) {
      if (inlineValue) return usageError(arg + " takes no value");
      if (arg == "--json") options.json = true;
      if (arg == "--log") options.log = true;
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
    } else {
      const std::size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return usageError("--set needs NAME=VALUE, not '" + value + "'");
      options.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    }
  }
  const bool forRun = options.sub == "run";
  if (options.json && options.sub != "info") return usageError("--json belongs to unit info");
  if ((options.time || !options.sets.empty()) && !forRun) return usageError("--time and --set belong to unit run");
  if (forRun && options.positional.size() != 1) return usageError("unit run needs exactly one PROJECT");
  if (options.sub == "send" && options.positional.empty()) return usageError("unit send needs at least one FRAME");
  if ((options.sub == "list" || options.sub == "info") && !options.positional.empty()) {
    return usageError("unexpected argument '" + options.positional.front() + "'");
  }
  return std::nullopt;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Opens the chosen unit. Nothing when there is none (the message is out).
std::unique_ptr<device::UnitSession> openSession(const Options& options, int& status) {
  Result<device::UnitChoice> choice = device::chooseUnitFromEnvironment(options.unit);
  if (!choice) {
    status = usageError(choice.status().message());
    return nullptr;
  }
  device::UnitSession::LineSink monitor;
  if (options.log) monitor = [](const std::string& line) { std::fprintf(stderr, "log: %s\n", line.c_str()); };
  auto session = std::make_unique<device::UnitSession>(device::makeUnitLink(*choice), monitor);
  const device::OpenOutcome opened = session->openUnit();
  if (!opened.unitPresent) {
    status = failure("no unit found on " + choice->describe() + ": " + opened.problem);
    return nullptr;
  }
  return session;
}

// Waits out the information request the open made, tick by tick.
std::optional<device::InfoOutcome> awaitInfo(device::UnitSession& session, int& status) {
  while (session.infoWaiting()) {
    sleepMs(device::kInfoTimerMs);
    device::InfoPoll poll = session.pollInfo();
    if (poll.state == device::InfoPoll::State::taken) return std::move(poll.outcome);
    if (poll.state == device::InfoPoll::State::failed) {
      status = failure("the unit's information reply could not be read: " + poll.problem.message());
      return std::nullopt;
    }
  }
  status = failure("the unit did not answer the information request");
  return std::nullopt;
}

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

class CliReporter : public engine::RunReporter {
 public:
  explicit CliReporter(bool showLog) : showLog(showLog) {}
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void log(const std::string& line) override {
    if (showLog) std::fprintf(stderr, "log: %s\n", line.c_str());
  }
  void logProblem(const std::string& line) override { std::fprintf(stderr, "log: %s\n", line.c_str()); }

 private:
  bool showLog;
};

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Everything a run on the unit needs from the project, kept in one place
// because the run refers to the others.
struct PreparedRun {
  compiler::CompileResult program;
  engine::SimulatorSetup setup;
  engine::Machine machine;
  engine::RecordBuffer buffer;
  std::unique_ptr<CliReporter> reporter;
  std::unique_ptr<engine::SimulationRun> run;
  compiler::DeviceConfig config;
};

// Compiles the project for the attached unit and prepares it as the unit
// run does. Nothing on a problem (the message is out, status set).
std::unique_ptr<PreparedRun> prepareProject(const Options& options, const device::InfoOutcome& info, int& status) {
  const std::string& path = options.positional.front();
  Result<base::ProjectSources> sources = base::loadProjectSources(path);
  if (!sources) {
    status = failure(sources.status().message());
    status = 2;
    return nullptr;
  }
  for (const std::string& note : sources->notes) std::fprintf(stderr, "orvexs-cli: %s\n", note.c_str());
  compiler::CompileInput& input = sources->input;
  input.device = info.reply.info;
  base::ProjectLines lines;
  if (endsWith(path, ".wfp")) {
    Result<base::ProjectLines> loaded = base::LoadProjectLines(path);
    if (!loaded) {
      status = failure("project file: " + loaded.status().message());
      status = 2;
      return nullptr;
    }
    lines = std::move(*loaded);
  }
  auto prepared = std::make_unique<PreparedRun>();
  prepared->program = compiler::compile(input);
  for (const std::string& notice : prepared->program.notices) std::fprintf(stderr, "orvexs-cli: %s\n", notice.c_str());
  if (prepared->program.errorCount > 0 || !prepared->program.succeeded) {
    for (const std::string& line : prepared->program.messages) std::fprintf(stderr, "%s\n", line.c_str());
    status = 1;
    return nullptr;
  }
  if (!prepared->program.noFileInput) {
    status = failure("the program reads a data file with Fin and cannot run on the unit");
    return nullptr;
  }
  prepared->setup = engine::readSimulatorSetup(lines, prepared->program);
  engine::SimulatorSetup& setup = prepared->setup;
  if (setup.signalNames.empty()) {
    status = failure("the program has no signal to show");
    return nullptr;
  }
  for (const auto& [name, value] : options.sets) {
    auto row = std::find_if(setup.parameters.begin(), setup.parameters.end(),
                            [&](const engine::ParameterRow& r) { return r.name == name; });
    if (row == setup.parameters.end()) {
      status = usageError("the program has no parameter '" + name + "'");
      return nullptr;
    }
    if (!engine::fieldValue(value)) {
      status = usageError("--set " + name + " needs a number, not '" + value + "'");
      return nullptr;
    }
    row->value = value;
  }
  if (options.time) setup.settings.recTime = *options.time;
  std::vector<std::string> bad;
  std::vector<engine::ParameterValue> values = engine::parameterValues(setup.parameters, bad);
  if (!bad.empty()) {
    status = failure("the value of parameter " + bad.front() + " in the project is not a number");
    return nullptr;
  }
  prepared->reporter = std::make_unique<CliReporter>(options.log);
  engine::installProgram(prepared->machine, prepared->program, input.device.branchPad);
  prepared->run = std::make_unique<engine::SimulationRun>(prepared->machine, prepared->buffer, *prepared->reporter,
                                                          prepared->program);
  engine::RunInputs& in = prepared->run->inputs;
  in.settings = setup.settings;
  in.parameters = std::move(values);
  in.recordNames = setup.recorded;
  in.projectFolder = input.projectFolder;
  in.unitRunButtonDown = true;
  if (const std::string failed = prepared->run->prepareRun(); !failed.empty()) {
    status = failure(failed);
    return nullptr;
  }
  prepared->config = compiler::buildDeviceConfig(prepared->program.symbols, info.reply.exId,
                                                 compiler::analogueSetup(prepared->program));
  for (const std::string& note : prepared->config.notes) std::fprintf(stderr, "orvexs-cli: %s\n", note.c_str());
  if (prepared->config.failed()) {
    status = failure(prepared->config.failureMessage());
    return nullptr;
  }
  return prepared;
}

int runCommand(const Options& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session = openSession(options, status);
  if (!session) return status;
  const std::optional<device::InfoOutcome> info = awaitInfo(*session, status);
  if (!info) return status;
  // A unit found running is stopped, as answering Yes to the question does.
  if (info->askStopRunningUnit) session->answerStopRunningUnit(true);
  std::unique_ptr<PreparedRun> prepared = prepareProject(options, *info, status);
  if (!prepared) return status;

  device::DeviceRunRequest request = device::deviceRunRequest(
      prepared->machine, *prepared->run, prepared->config, compiler::analogueSetup(prepared->program));
  request.thinningEditZero = prepared->setup.settings.thin == "0";
  Result<device::RunStartOutcome> started = session->startDeviceRun(request);
  if (!started) return failure(started.status().message());

  const double periodMs = request.periodMs;
  const double seconds = prepared->run->parameters().recTime;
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
  return runCommand(options);
}

}  // namespace orvex::cli
