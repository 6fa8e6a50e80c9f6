// orvexs-unit: the virtual Orvex-1. Runs in the foreground and logs to stderr.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "base/i18n.h"
#include "unit/unit_options.h"
#include "unit/unit_server.h"

namespace {

// The signal handler writes to stopPipe[1]; the server gets the read end, stopPipe[0], as its stop
// descriptor.
int stopPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  // Only write() is called here, and the pipe is non-blocking, so the handler returns even when
  // the pipe is full.
  [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

void logLine(const std::string& line) { std::fprintf(stderr, "orvexs-unit: %s\n", line.c_str()); }

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const orvex::Result<std::optional<orvex::base::Language>> language = orvex::base::TakeLanguageArgument(args);
  if (!language) {
    std::fprintf(stderr, "orvexs-unit: %s\n%s", language.status().message().c_str(), orvex::unit::kUnitUsage);
    // Exit code 2 marks a command-line error, 1 a run failure, 0 help or a normal end.
    return 2;
  }
  // Run errors in the log come in the user's language; the log's own lines are English.
  if (const std::string problem =
          orvex::base::ChooseLanguage(orvex::base::StartLanguage(*language, orvex::base::StoredLanguage()));
      !problem.empty()) {
    // A language problem is only logged; the unit still starts.
    std::fprintf(stderr, "orvexs-unit: %s\n", problem.c_str());
  }
  orvex::unit::UnitCommandLine line;
  if (std::optional<std::string> problem = orvex::unit::parseUnitCommandLine(args, line)) {
    std::fprintf(stderr, "orvexs-unit: %s\n%s", problem->c_str(), orvex::unit::kUnitUsage);
    return 2;
  }
  // Help is checked only after the whole line parsed, so a bad option later on the line still ends
  // with code 2.
  if (line.help) {
    std::fputs(orvex::unit::kUnitUsage, stdout);
    return 0;
  }
  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("orvexs-unit: pipe");
    return 1;
  }
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // With SIGPIPE ignored, writing to a socket the peer has closed returns an error instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Line buffering keeps each log line whole on stderr.
  setvbuf(stderr, nullptr, _IOLBF, 0);

  orvex::unit::VirtualUnit unit(line.unit, logLine);
  if (orvex::Status up = unit.powerUp(orvex::unit::monotonicSeconds()); !up) {
    logLine(up.message());
    return 1;
  }
  orvex::unit::ServerOptions server;
  server.socketPath = line.socketPath;
  server.stopFd = stopPipe[0];
  server.unplugAfter = line.unit.faults.unplugAfter;
  const orvex::Status served = orvex::unit::serveUnit(unit, server, logLine);
  // The counts are logged whether serving ended well or not.
  logLine(std::to_string(unit.framesTaken()) + " frames taken, " + std::to_string(unit.malformedFrames()) +
          " malformed, " + std::to_string(unit.cycles()) + " cycles run");
  if (!served) {
    logLine(served.message());
    return 1;
  }
  return 0;
}
