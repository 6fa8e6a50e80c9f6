// What a run of the simulator window reports: message boxes through the
// workspace's dialogs, log lines into the monitor, status texts into the
// window's panels.
#pragma once

#include <QString>
#include <string>

#include "app/workspace.h"
#include "engine/run_reporter.h"
#include "ui/tform_sim.h"

namespace orvex::ui {

class WindowReporter : public engine::RunReporter {
 public:
  WindowReporter(TFormSim& sim, app::Workspace& space) : sim(sim), space(space) {}
  void message(const std::string& text) override { space.dialogs().inform(QString::fromStdString(text)); }
  void log(const std::string& line) override { space.log(QString::fromStdString(line)); }
  void clearLog() override { space.clearLog(); }
  void status(int panel, const std::string& text) override { sim.setStatusText(panel, QString::fromStdString(text)); }

 private:
  TFormSim& sim;
  app::Workspace& space;
};

}  // namespace orvex::ui
