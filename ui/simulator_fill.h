// What the simulator window shows for a compiled program, in plain types:
// the run preparation's setup (signals, parameter rows, graphs, run
// settings) plus what only the window needs (each parameter's data address,
// the analogue set-up the program asks for). Kept free of Qt headers, which
// reserve some words the core uses as names.
#pragma once

#include <string>
#include <vector>

#include "base/project_model.h"

namespace orvex::compiler {
struct CompileResult;
}

namespace orvex::ui {

struct FilledParameter {
  std::string name;
  int address = 0;            // cell of data memory Y (ConstTable)
  std::string value = "0.0";  // the row's text
  std::string lower = "0.0";
  std::string upper = "1.0";
};

struct SimulatorFill {
  std::vector<std::string> signalNames;          // LBoxVars, in symbol order
  std::vector<FilledParameter> parameters;       // in symbol order
  std::vector<std::vector<std::string>> graphs;  // from the "&" lines (at least one graph)
  std::string period = "1";                      // EditPeriod, EditThin, EditRec
  std::string thin = "1";
  std::string recTime = "1";
  bool periodFixed = false;                      // the program sets dtMsec itself
  int adRange = 1;                               // 5 when the program sets adRange to 5
  int adOffset = 0;                              // adOS when it lies within 0..6
};

// Reads the project's key lines as the window's show does; a missing
// parameter line is appended with its default.
SimulatorFill readSimulatorFill(base::ProjectLines& lines, const compiler::CompileResult& program);

}  // namespace orvex::ui
