// A small program compiled and prepared for a device run as the simulator
// window prepares it, plus a PC Machine that steps the same program, so a
// test can hold the unit's state against the simulation's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/device_config.h"
#include "device/unit_session.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/simulation_run.h"

namespace orvex::unit::testing {

// A square wave through a lag and a second-order low-pass: tau and wn are
// parameters the tests change while the program runs.
inline constexpr const char* kLagProgram =
    "var u;\nvar y;\nvar f;\nproc{\n  u = w_sqr(0.1, 0, 1);\n  y = lag1(u, tau);\n  f = bqLpf(u, wn, zeta);\n}\n";

struct QuietReporter : engine::RunReporter {
  void message(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

struct PreparedProgram {
  compiler::CompileResult program;
  engine::Machine machine;
  engine::RecordBuffer buffer;
  QuietReporter reporter;
  std::unique_ptr<engine::SimulationRun> run;

  // Compiles and prepares; check ok() before use.
  PreparedProgram(const std::string& source, const device::DeviceInfo& device, std::string periodMs = "1",
                  std::vector<engine::ParameterValue> parameters = {{"tau", 0.05f}, {"wn", 60.0f}, {"zeta", 0.7f}},
                  std::vector<std::string> recorded = {"u", "y", "f"}) {
    compiler::CompileInput input;
    input.mainSheet.caption = "main.txt";
    input.mainSheet.text = source;
    input.device = device;
    program = compiler::compile(input);
    if (!program.succeeded) return;
    engine::installProgram(machine, program, device.branchPad);
    run = std::make_unique<engine::SimulationRun>(machine, buffer, reporter, program);
    run->inputs.settings.period = std::move(periodMs);
    run->inputs.settings.recTime = "1";
    run->inputs.parameters = std::move(parameters);
    run->inputs.recordNames = std::move(recorded);
    run->inputs.unitRunButtonDown = true;
    prepared = run->prepareRun().isOk();
  }
  bool ok() const { return program.succeeded && prepared; }

  // Without the receive thread: the test reads the link on its own clock.
  device::DeviceRunRequest request(unsigned exId = 0) const {
    device::DeviceRunRequest r = device::deviceRunRequest(
        machine, *run, compiler::buildDeviceConfig(program.symbols, exId, {}), compiler::analogueSetup(program));
    r.receiveThread = false;
    return r;
  }
  // The cell of a parameter or signal by name.
  int cellOf(const std::string& name) const {
    for (const compiler::Symbol& s : program.symbols) {
      if (s.name == name && s.code.size() >= 4) return std::stoi(s.code.substr(1, 3), nullptr, 16);
    }
    return -1;
  }

 private:
  bool prepared = false;
};

}  // namespace orvex::unit::testing
