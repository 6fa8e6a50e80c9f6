// What the simulator window shows when it takes over a compiled program,
// worked out from the program's symbols and the project's key lines without
// any window: the signal list (LBoxVars), the parameter rows with their
// saved values and adjuster ranges, the graphs and the signals they check,
// and the three run settings. The window fills its controls from it;
// orvexs-cli runs from it directly, so both run the same thing.
#pragma once

#include <string>
#include <vector>

#include "base/project_model.h"
#include "compiler/compile_result.h"
#include "engine/simulation_run.h"

namespace orvex::engine {

struct ParameterRow {
  std::string name;
  std::string value = "0.0";  // the row's text: the "@" line between "=" and the first ","
  std::string lower = "0.0";  // EditMin when the row is selected
  std::string upper = "1.0";  // EditMax
};

// No member is named "signals" or "slots": Qt defines those words as macros,
// and this header is read after Qt's in the windows.
struct SimulatorSetup {
  std::vector<std::string> signalNames;          // LBoxVars, in symbol order
  std::vector<ParameterRow> parameters;          // one per "CONST" symbol, in symbol order
  std::vector<std::vector<std::string>> graphs;  // graph lists from the "&" lines
  std::vector<std::string> recorded;             // checked signals, in LBoxVars order
  RunSettings settings;                          // "#dtMsec=", "#thin=", "#recTime="
  bool periodFixed = false;                      // the program sets dtMsec itself
};

// Reads the key lines as the window does when it is shown: a missing key or
// parameter line is appended with its default, so lines may grow.
SimulatorSetup readSimulatorSetup(base::ProjectLines& lines, const compiler::CompileResult& program);

// The parameter values of the rows for a run; a row whose text is not a
// number is named in `bad` and left out.
std::vector<ParameterValue> parameterValues(const std::vector<ParameterRow>& rows, std::vector<std::string>& bad);

}  // namespace orvex::engine
