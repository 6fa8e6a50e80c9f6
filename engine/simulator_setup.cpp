/*
 * Builds what the simulator window shows from a compiled program's symbols and the project's key
 * lines. Symbols are walked in order, so signals and parameter rows keep symbol order. A dtMsec
 * symbol may then override the period. Graph lines are read last because only listed signals may
 * appear in a graph. parameterValues later turns the rows' texts into numbers for a run.
 */
#include "engine/simulator_setup.h"

#include <algorithm>

#include "base/project_keys.h"
#include "base/text_helpers.h"
#include "engine/data_files.h"
#include "engine/exec_code_text.h"
#include "engine/number_text.h"

namespace orvex::engine {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The text of a parameter line's value part; a bound the line lacks keeps
// the row's default.
ParameterRow parameterRow(const std::string& name, const std::string& value) {
  ParameterRow row;
  row.name = name;
  base::ParameterFields fields = base::SplitParameterFields(value);
  row.value = std::move(fields.value);
  if (fields.lower) row.lower = std::move(*fields.lower);
  if (fields.upper) row.upper = std::move(*fields.upper);
  return row;
}

}  // namespace

SimulatorSetup readSimulatorSetup(base::ProjectLines& lines, const compiler::CompileResult& program) {
  SimulatorSetup setup;
  setup.settings.period = base::GetLineValue(lines, base::projectkey::kDtMsec, "1");
  setup.settings.thin = base::GetLineValue(lines, base::projectkey::kThin, "1");
  setup.settings.recTime = base::GetLineValue(lines, base::projectkey::kRecTime, "1");

  for (const compiler::Symbol& symbol : program.symbols) {
    // A signal is a top-level variable that has a 'v' cell in its code and no "~user" in its name;
    // a name already listed is not added again, so the first symbol of a name wins.
    if (symbol.kind == compiler::SymbolKind::Var && symbol.scope == 0 && symbol.name.find("~user") == std::string::npos &&
        codeCell(symbol.code, 'v') >= 0 && !contains(setup.signalNames, symbol.name)) {
      setup.signalNames.push_back(symbol.name);
    } else if (symbol.kind == compiler::SymbolKind::Const) {
      const std::string value = base::GetLineValue(lines, base::ParameterKey(symbol.name), base::kNewParameterFields);
      setup.parameters.push_back(parameterRow(symbol.name, value));
    }
  }

  // A program that defines dtMsec fixes its own period.
  for (const compiler::Symbol& symbol : program.symbols) {
    // Only the first symbol named dtMsec is looked at: the break below ends the loop whether or
    // not it gave a value.
    if (symbol.name != "dtMsec") continue;
    std::optional<double> value;
    if (symbol.kind == compiler::SymbolKind::Digit) {
      const int cell = codeCell(symbol.code, 'c');
      // A digit symbol takes its value from the compiler's ConstTable cell; a CONST takes the text
      // of its parameter row. If that text is not a number, the period stays as the key line gave
      // it.
      if (cell >= 0) value = program.ConstTable[static_cast<std::size_t>(cell)];
    } else if (symbol.kind == compiler::SymbolKind::Const) {
      for (const ParameterRow& row : setup.parameters) {
        if (row.name == symbol.name) value = fieldValue(row.value);
      }
    }
    if (value) {
      setup.settings.period = fixedNumber(*value, 1);
      setup.periodFixed = true;
    }
    break;
  }

  std::vector<std::string> checked;
  for (const std::string& line : lines) {
    const std::optional<std::string_view> list = base::GraphLineValue(line);
    if (!list) continue;
    std::vector<std::string> names;
    base::CommaSplit(*list, names);
    std::vector<std::string> graph;
    for (const std::string& name : names) {
      // Names missing from the signal list, or repeated within one graph, are dropped; the same
      // name may still appear in several graphs.
      if (!contains(setup.signalNames, name) || contains(graph, name)) continue;
      graph.push_back(name);
      checked.push_back(name);
    }
    if (!graph.empty()) setup.graphs.push_back(std::move(graph));
  }
  // With no usable graph line, the first signal gets a graph of its own, so a run still records
  // something.
  if (setup.graphs.empty() && !setup.signalNames.empty()) {
    setup.graphs.push_back({setup.signalNames.front()});
    checked.push_back(setup.signalNames.front());
  }
  // Recorded signals follow the signal-list order and hold each checked name once, however many
  // graphs name it.
  for (const std::string& signal : setup.signalNames) {
    if (contains(checked, signal)) setup.recorded.push_back(signal);
  }
  return setup;
}

std::vector<ParameterValue> parameterValues(const std::vector<ParameterRow>& rows, std::vector<std::string>& bad) {
  std::vector<ParameterValue> values;
  for (const ParameterRow& row : rows) {
    // A row whose text fieldValue rejects is named in bad and skipped, so values can be shorter
    // than rows; the double is narrowed to float.
    const std::optional<double> value = fieldValue(row.value);
    if (!value) {
      bad.push_back(row.name);
      continue;
    }
    values.push_back({row.name, static_cast<float>(*value)});
  }
  return values;
}

}  // namespace orvex::engine
