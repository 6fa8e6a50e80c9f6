// What live drawing costs a simulation in the desktop program: the PID
// example run for 4000 s of simulated time (4 * 10^6 steps, 400 000 rows),
// once as orvexs-cli simulate runs it (SimulationRun::runSimulation, no
// window) and once from the simulator window's button with the curve window
// drawing the rows as they arrive, and once more with live drawing off.
// Each is timed over whole runs (the fastest of three); the summary prints
// the window/CLI speed ratio, which should stay at 0.95 or above.
//
// Build it in Release (see README) and run build/bench/bench/live_drawing_bench;
// it needs no display (Qt's offscreen platform).
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/desktop.h"
#include "app/dialogs.h"
#include "app/workspace.h"
#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"
#include "engine/simulator_setup.h"
#include "ui/tform_curve.h"
#include "ui/tform_sim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kRecordTime = "4000";  // s
constexpr int kRepetitions = 3;

const std::string kProject = std::string(ORVEX_SOURCE_DIR) + "/examples/pid_loop/pid_loop.wfp";

class QuietReporter : public orvex::engine::RunReporter {
 public:
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

struct Example {
  orvex::base::ProjectLines lines;
  std::shared_ptr<orvex::compiler::CompileResult> program;
  orvex::compiler::CompileInput input;
};

Example loadExample() {
  Example example;
  auto lines = orvex::base::LoadProjectLines(kProject);
  auto sources = orvex::base::loadProjectSources(kProject);
  if (!lines || !sources) {
    std::fprintf(stderr, "cannot read %s\n", kProject.c_str());
    std::exit(2);
  }
  example.lines = *lines;
  example.input = sources->input;
  example.program = std::make_shared<orvex::compiler::CompileResult>(orvex::compiler::compile(example.input));
  return example;
}

// The run as orvexs-cli simulate makes it.
double cliSeconds(const Example& example) {
  orvex::base::ProjectLines lines = example.lines;
  orvex::engine::SimulatorSetup setup = orvex::engine::readSimulatorSetup(lines, *example.program);
  setup.settings.recTime = kRecordTime;
  std::vector<std::string> bad;
  orvex::engine::Machine machine;
  orvex::engine::RecordBuffer buffer;
  QuietReporter reporter;
  orvex::engine::installProgram(machine, *example.program, example.input.device.branchPad);
  orvex::engine::SimulationRun run(machine, buffer, reporter, *example.program);
  run.inputs.settings = setup.settings;
  run.inputs.parameters = orvex::engine::parameterValues(setup.parameters, bad);
  run.inputs.recordNames = setup.recorded;
  run.inputs.projectFolder = example.input.projectFolder;
  const Clock::time_point start = Clock::now();
  if (run.runSimulation() != orvex::engine::RunState::finished) std::fprintf(stderr, "the CLI run failed\n");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The run from the simulator window's button, until the run state is idle again.
double windowSeconds(orvex::app::Desktop& desktop, bool live) {
  orvex::ui::TFormSim& sim = desktop.sim();
  desktop.curve().findChild<QAction*>("MenuLive")->setChecked(live);
  sim.findChild<QLineEdit*>("EditRec")->setText(kRecordTime);
  QEventLoop loop;
  const auto connection = QObject::connect(&desktop.workspace(), &orvex::app::Workspace::runStateChanged, &loop,
                                           [&](orvex::app::RunState state) {
                                             if (state == orvex::app::RunState::idle) loop.quit();
                                           });
  const Clock::time_point start = Clock::now();
  sim.findChild<QToolButton*>("ToolBtnSim")->click();
  if (sim.simulating()) loop.exec();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  QObject::disconnect(connection);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  args.insert(args.begin() + 1, {platformOption, platform});
  int qtArgc = static_cast<int>(args.size());
  QApplication application(qtArgc, args.data());

  const Example example = loadExample();
  orvex::app::QtDialogs dialogs;
  orvex::app::Desktop desktop(dialogs);
  desktop.workspace().projectLines() = example.lines;
  desktop.workspace().setProjectFolder(example.input.projectFolder);
  desktop.sim().showCompiled(example.program);
  desktop.sim().show();
  desktop.curve().resize(1200, 700);

  double cli = 1e9;
  double live = 1e9;
  double still = 1e9;
  for (int i = 0; i < kRepetitions; ++i) {
    cli = std::min(cli, cliSeconds(example));
    live = std::min(live, windowSeconds(desktop, true));
    still = std::min(still, windowSeconds(desktop, false));
  }
  std::printf("PID example, %s s simulated (fastest of %d runs):\n", kRecordTime, kRepetitions);
  std::printf("  orvexs-cli simulate path        %8.1f ms\n", cli * 1e3);
  std::printf("  window, live drawing on         %8.1f ms\n", live * 1e3);
  std::printf("  window, live drawing off        %8.1f ms\n", still * 1e3);
  std::printf("window/CLI speed ratio with live drawing: %.3f (aim: at least 0.95)\n", cli / live);
  std::printf("window/CLI speed ratio without it:        %.3f\n", cli / still);
  return 0;
}
