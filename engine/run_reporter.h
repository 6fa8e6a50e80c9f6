// How a simulation run speaks to whoever started it. The desktop program
// turns message() into a message box and log() into a line of the monitor's
// MemoMessage; the command-line program writes them to stderr. The run never
// waits for an answer: a message is shown after the fact, and progress() is
// the one place a caller may ask the run to stop.
#pragma once

#include <string>
#include <vector>

namespace orvex::engine {

class RunReporter {
 public:
  virtual ~RunReporter() = default;

  // A message-box text. The run has already decided what happens next.
  virtual void message(const std::string& text) = 0;

  // One line for the monitor's log.
  virtual void log(const std::string& line) { (void)line; }

  // A log line that explains why a step of the preparation failed (a data
  // file that does not fit its call, an unreadable initial value). The
  // message box only says that something failed, so a reporter without the
  // monitor still wants these.
  virtual void logProblem(const std::string& line) { log(line); }

  // The log is emptied at the start of a simulation.
  virtual void clearLog() {}

  // Status bar panel 0 or 1 of the simulator window.
  virtual void status(int panel, const std::string& text) {
    (void)panel;
    (void)text;
  }

  // Called between chunks of steps, at most about every 16 ms, with the
  // share of the run done (0..1). Return false to stop the run there.
  virtual bool progress(double fraction) {
    (void)fraction;
    return true;
  }
};

// A reporter that keeps everything, for tests and for callers that show the
// texts later.
class CollectingReporter : public RunReporter {
 public:
  void message(const std::string& text) override { messages.push_back(text); }
  void log(const std::string& line) override { logLines.push_back(line); }
  void clearLog() override { logLines.clear(); }
  void status(int panel, const std::string& text) override {
    if (panel == 0) status0 = text;
    else status1 = text;
  }

  std::vector<std::string> messages;
  std::vector<std::string> logLines;
  std::string status0;
  std::string status1;
};

}  // namespace orvex::engine
