/*
 * Builds the window's fill from the engine's simulator setup and the compiled symbols: the
 * settings are copied across, each parameter row gets the data cell of the constant with its name
 * (0 when there is none), and two named digit symbols set the analogue range and offset from their
 * values in ConstTable.
 */
#include "ui/simulator_fill.h"

#include "compiler/compile_result.h"
#include "engine/exec_code_text.h"
#include "engine/simulator_setup.h"

namespace orvex::ui {

namespace {

// The cell a constant's code word names ("c" + three hex digits), or -1.
int cellOf(const std::string& code) {
  const int cell = engine::codeCell(code, 'c');
  // Cells at or beyond kMaxCells count as no cell, so ConstTable is indexed only below that bound.
  return cell < compiler::kMaxCells ? cell : -1;
}

}  // namespace

SimulatorFill readSimulatorFill(base::ProjectLines& lines, const compiler::CompileResult& program) {
  engine::SimulatorSetup setup = engine::readSimulatorSetup(lines, program);
  SimulatorFill fill;
  fill.signalNames = setup.signalNames;
  fill.graphs = setup.graphs;
  fill.period = setup.settings.period;
  fill.thin = setup.settings.thin;
  fill.recTime = setup.settings.recTime;
  fill.periodFixed = setup.periodFixed;
  for (const engine::ParameterRow& row : setup.parameters) {
    FilledParameter parameter{row.name, 0, row.value, row.lower, row.upper};
    for (const compiler::Symbol& symbol : program.symbols) {
      // The first matching constant wins.
      if (symbol.kind == compiler::SymbolKind::Const && symbol.name == row.name && cellOf(symbol.code) >= 0) {
        parameter.address = cellOf(symbol.code);
        break;
      }
    }
    fill.parameters.push_back(parameter);
  }
  for (const compiler::Symbol& symbol : program.symbols) {
    if (symbol.kind != compiler::SymbolKind::Digit) continue;
    const int cell = cellOf(symbol.code);
    if (cell < 0) continue;
    const float value = program.ConstTable[static_cast<std::size_t>(cell)];
    // Any other adRange value keeps the default of 1; an adOS of 2.7 gives an offset of 2.
    if (symbol.name == "adRange" && value == 5.0f) fill.adRange = 5;
    if (symbol.name == "adOS" && value >= 0.0f && value <= 6.0f) fill.adOffset = static_cast<int>(value);
  }
  return fill;
}

}  // namespace orvex::ui
