#include "engine/simulator_setup.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "engine/data_files.h"
#include "engine/exec_code_text.h"
#include "engine/number_text.h"

namespace orvex::engine {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The text of a parameter line's value part split at its commas.
ParameterRow parameterRow(const std::string& name, const std::string& value) {
  ParameterRow row;
  row.name = name;
  const std::size_t first = value.find(',');
  row.value = value.substr(0, first);
  if (first == std::string::npos) return row;
  const std::size_t second = value.find(',', first + 1);
  row.lower = value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) row.upper = value.substr(second + 1);
  return row;
}

}  // namespace

SimulatorSetup readSimulatorSetup(base::ProjectLines& lines, const compiler::CompileResult& program) {
  SimulatorSetup setup;
  setup.settings.period = base::GetLineValue(lines, "#dtMsec=", "1");
  setup.settings.thin = base::GetLineValue(lines, "#thin=", "1");
  setup.settings.recTime = base::GetLineValue(lines, "#recTime=", "1");

  for (const compiler::Symbol& symbol : program.symbols) {
    if (symbol.kind == compiler::SymbolKind::Var && symbol.scope == 0 && symbol.name.find("~user") == std::string::npos &&
        codeCell(symbol.code, 'v') >= 0 && !contains(setup.signalNames, symbol.name)) {
      setup.signalNames.push_back(symbol.name);
    } else if (symbol.kind == compiler::SymbolKind::Const) {
      const std::string value = base::GetLineValue(lines, "@" + symbol.name + "=", "0.0,0.0,1.0");
      setup.parameters.push_back(parameterRow(symbol.name, value));
    }
  }

  // A program that defines dtMsec fixes its own period.
  for (const compiler::Symbol& symbol : program.symbols) {
    if (symbol.name != "dtMsec") continue;
    std::optional<double> value;
    if (symbol.kind == compiler::SymbolKind::Digit) {
      const int cell = codeCell(symbol.code, 'c');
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
    if (line.size() < 3 || line[0] != '&' || line[1] < '0' || line[1] > '9' || line[2] != '=') continue;
    std::vector<std::string> names;
    base::CommaSplit(std::string_view(line).substr(3), names);
    std::vector<std::string> graph;
    for (const std::string& name : names) {
      if (!contains(setup.signalNames, name) || contains(graph, name)) continue;
      graph.push_back(name);
      checked.push_back(name);
    }
    if (!graph.empty()) setup.graphs.push_back(std::move(graph));
  }
  if (setup.graphs.empty() && !setup.signalNames.empty()) {
    setup.graphs.push_back({setup.signalNames.front()});
    checked.push_back(setup.signalNames.front());
  }
  for (const std::string& signal : setup.signalNames) {
    if (contains(checked, signal)) setup.recorded.push_back(signal);
  }
  return setup;
}

std::vector<ParameterValue> parameterValues(const std::vector<ParameterRow>& rows, std::vector<std::string>& bad) {
  std::vector<ParameterValue> values;
  for (const ParameterRow& row : rows) {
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
