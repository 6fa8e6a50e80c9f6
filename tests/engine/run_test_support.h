// Helpers for the simulation-run tests: a scratch folder for data files, a
// compiled program, and a run set up as the simulator window would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"

namespace orvex::engine::test {

// A folder of its own under the temporary folder, removed with its files.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("orvex_run_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // The folder with its trailing "/", as the run wants it.
  std::string folder() const { return path.string() + "/"; }
  std::string file(const std::string& name) const { return (path / name).string(); }
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path / name, std::ios::binary);
    out << bytes;
  }

  std::filesystem::path path;
};

inline compiler::CompileResult compileSource(std::string_view source) {
  compiler::CompileInput input;
  input.mainSheet.caption = "main.txt";
  input.mainSheet.text = std::string(source);
  compiler::CompileResult result = compiler::compile(input);
  EXPECT_TRUE(result.succeeded) << (result.messages.empty() ? std::string() : result.messages.front());
  return result;
}

// One compiled program with the Machine, buffer and reporter a run needs.
struct RunBench {
  explicit RunBench(std::string_view source) : program(compileSource(source)) {
    installProgram(machine, program, false);
  }
  // A fresh run with the given settings, recording `names`.
  SimulationRun& newRun(const std::string& period, const std::string& thin, const std::string& recTime,
                        std::vector<std::string> names = {}) {
    run = std::make_unique<SimulationRun>(machine, buffer, reporter, program);
    run->inputs.settings = {period, thin, recTime};
    run->inputs.recordNames = std::move(names);
    run->inputs.projectFolder = scratch.folder();
    return *run;
  }
  // The value of row r, column c of the record buffer.
  float cell(int r, int c) const {
    return buffer.data()[static_cast<std::size_t>(r) * (run->recordVariables().size() + 1) + c];
  }

  ScratchFolder scratch;
  compiler::CompileResult program;
  Machine machine;
  RecordBuffer buffer;
  CollectingReporter reporter;
  std::unique_ptr<SimulationRun> run;
};

}  // namespace orvex::engine::test
