// What the simulator window takes from a compiled program and the project's
// key lines: signals, parameter rows, graphs, recorded signals, settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/simulator_setup.h"
#include "run_test_support.h"

namespace orvex::engine::test {
namespace {

using Names = std::vector<std::string>;

constexpr const char* kProgram =
    "f(x){ y = x * 2; return y; }\n"
    "var a; var b;\n"
    "proc { a = k1 + 1; b = lag1(a, T); c = f(a) + 1; }\n";

TEST(SimulatorSetup, SignalsParametersGraphsAndSettings) {
  const compiler::CompileResult program = compileSource(kProgram);
  base::ProjectLines lines = {"#dtMsec=0.5", "@k1=2.5,0,10", "&0=b,zz,", "&10=a,", "&1=c,b,", "#thin=3"};
  const SimulatorSetup setup = readSimulatorSetup(lines, program);

  // Local names of user functions and their temporaries are not signals.
  EXPECT_EQ(setup.signalNames, (Names{"a", "b", "c"}));
  ASSERT_EQ(setup.parameters.size(), 2u);
  EXPECT_EQ(setup.parameters[0].name, "k1");
  EXPECT_EQ(setup.parameters[0].value, "2.5");
  EXPECT_EQ(setup.parameters[0].lower, "0");
  EXPECT_EQ(setup.parameters[0].upper, "10");
  EXPECT_EQ(setup.parameters[1].name, "T");
  EXPECT_EQ(setup.parameters[1].value, "0.0");
  // Graph 10 is not read back; unknown names are dropped.
  EXPECT_EQ(setup.graphs, (std::vector<Names>{{"b"}, {"c", "b"}}));
  EXPECT_EQ(setup.recorded, (Names{"b", "c"}));  // in signal-list order
  EXPECT_EQ(setup.settings.period, "0.5");
  EXPECT_EQ(setup.settings.thin, "3");
  EXPECT_EQ(setup.settings.recTime, "1");
  EXPECT_FALSE(setup.periodFixed);
  // Reading appends what was missing, as showing the window does.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#recTime=1"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "@T=0.0,0.0,1.0"), lines.end());
}

TEST(SimulatorSetup, WithoutGraphsTheFirstSignalIsRecorded) {
  const compiler::CompileResult program = compileSource(kProgram);
  base::ProjectLines lines;
  const SimulatorSetup setup = readSimulatorSetup(lines, program);
  EXPECT_EQ(setup.graphs, (std::vector<Names>{{"a"}}));
  EXPECT_EQ(setup.recorded, (Names{"a"}));
  EXPECT_EQ(setup.settings.period, "1");
}

TEST(SimulatorSetup, AProgramThatSetsItsPeriod) {
  const compiler::CompileResult program = compileSource("dtMsec = 2; var a; proc { a = dtMsec; }");
  base::ProjectLines lines = {"#dtMsec=5"};
  const SimulatorSetup setup = readSimulatorSetup(lines, program);
  EXPECT_TRUE(setup.periodFixed);
  EXPECT_EQ(setup.settings.period, "2.0");
}

TEST(SimulatorSetup, ParameterValuesForTheRun) {
  const std::vector<ParameterRow> rows = {{"a", "1.5", "0", "2"}, {"b", "x", "0", "1"}, {"c", "-3", "-5", "0"}};
  Names bad;
  const std::vector<ParameterValue> values = parameterValues(rows, bad);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "a");
  EXPECT_EQ(values[0].value, 1.5f);
  EXPECT_EQ(values[1].value, -3.0f);
  EXPECT_EQ(bad, Names{"b"});
}

}  // namespace
}  // namespace orvex::engine::test
