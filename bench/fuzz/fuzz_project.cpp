// Project files: the input is the .wfp (CP932 bytes) of a project whose main
// sheet is a fixed program with two parameters. Reads the lines, the pages,
// the simulator set-up and the placement values, then prepares a run and
// takes a few steps, as opening the project and pressing the simulation
// button would.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/simulation_run.h"
#include "engine/simulator_setup.h"

namespace {

void writeFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// The folder goes when the process ends, so neither a fuzzing session nor
// a test run leaves it behind.
struct TempFolder {
  std::string path;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string folder() {
  static const TempFolder temp{[] {
    char templ[] = "/tmp/orvex-fuzzp-XXXXXX";
    const char* made = mkdtemp(templ);
    if (!made) std::abort();
    const std::string dir = std::string(made) + "/";
    const std::string main = "var y; var z;\r\nproc{ y = lag1(k, 0.1) + z; z = w_sin(1, 0, amp); }\r\n";
    writeFile(dir + "p.txt", main.data(), main.size());
    writeFile(dir + "a.txt", "var q;\r\n", 8);
    return dir;
  }()};
  return temp.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex;
  const std::string dir = folder();
  const std::string project = dir + "p.wfp";
  writeFile(project, data, size);

  Result<base::ProjectLines> loaded = base::LoadProjectLines(project);
  if (!loaded) return 0;
  base::ProjectLines lines = *loaded;
  for (const char* key : {"#topMain=", "#leftMain=", "#heightMain=", "#widthMain=", "#viewSim=", "#posSplit="}) {
    (void)base::PlacementValue(base::GetLineValue(lines, key, "0"));
  }
  base::ProjectLines pagesCopy = *loaded;
  (void)base::TakePageNames(pagesCopy);

  Result<base::ProjectSources> sources = base::loadProjectSources(project);
  if (!sources) return 0;
  const compiler::CompileResult program = compiler::compile(sources->input);
  if (!program.succeeded) return 0;

  base::ProjectLines setupLines = *loaded;
  engine::SimulatorSetup setup = engine::readSimulatorSetup(setupLines, program);
  std::vector<std::string> bad;
  std::vector<engine::ParameterValue> parameters = engine::parameterValues(setup.parameters, bad);

  engine::Machine machine;
  engine::RecordBuffer buffer;
  engine::CollectingReporter reporter;
  engine::installProgram(machine, program, false);
  engine::SimulationRun run(machine, buffer, reporter, program);
  run.freeMemory = [] { return std::optional<uint64_t>(uint64_t{256} << 20); };
  run.inputs.settings = setup.settings;
  run.inputs.parameters = parameters;
  run.inputs.recordNames = setup.recorded;
  run.inputs.projectFolder = dir;
  if (run.begin()) run.runFor(200);

  base::WritePageLines(setupLines, {"a.txt", "b.txt"});
  return 0;
}
