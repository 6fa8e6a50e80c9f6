// The data-file readers through a whole simulation run: a small program
// whose call reads the file "d.txt" (the input, from byte 4 on) in a
// temporary folder. Byte 0 picks the call, bytes 1..3 its sizes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compiler/compiler.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/simulation_run.h"

namespace {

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
    char templ[] = "/tmp/orvex-fuzz-XXXXXX";
    const char* made = mkdtemp(templ);
    if (!made) std::abort();
    return std::string(made) + "/";
  }()};
  return temp.path;
}

std::string programFor(const uint8_t* d) {
  const std::string n = std::to_string(1 + d[1] % 40);
  const std::string r = std::to_string(1 + d[2] % 6);
  const std::string c = std::to_string(1 + d[3] % 6);
  std::string body;
  switch (d[0] % 8) {
    case 0: body = "y = w_udef(currTime() * 10, " + n + ", f);"; break;
    case 1: body = "y = fir(currTime(), " + n + ", f);"; break;
    case 2: body = "y = iir(currTime(), " + std::to_string(1 + d[1] % 8) + ", f);"; break;
    case 3: body = "y = polyLine(" + n + ", f);"; break;
    case 4: body = "y = stepLine(" + n + ", f);"; break;
    case 5: body = "mulMatV(b, a, " + r + ", " + c + ", f); y = b[0];"; break;
    case 6: body = "y = Fin(" + std::to_string(d[1] % 12) + ", f) + Fin(" + std::to_string(d[2] % 12) + ", f);"; break;
    default: body = "y = Fin(" + std::to_string(d[1]) + ", f);"; break;
  }
  return "f = \"d.txt\";\nvar y;\narray a[8];\narray b[8];\nproc{\n a[0] = 1;\n " + body + "\n}\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  using namespace orvex;
  const std::string dir = folder();
  const std::string path = dir + "d.txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data + 4, 1, size - 4, f);
  std::fclose(f);

  compiler::CompileInput input;
  input.mainSheet = {"main.txt", programFor(data)};
  input.projectFolder = dir;
  const compiler::CompileResult program = compiler::compile(input);
  if (!program.succeeded) std::abort();  // the programs above are all valid

  engine::Machine machine;
  engine::RecordBuffer buffer;
  engine::CollectingReporter reporter;
  engine::installProgram(machine, program, false);
  engine::SimulationRun run(machine, buffer, reporter, program);
  run.freeMemory = [] { return std::optional<uint64_t>(uint64_t{256} << 20); };
  run.inputs.settings = {"1", "1", "0.04"};
  run.inputs.recordNames = {"y"};
  run.inputs.projectFolder = dir;
  run.runSimulation();
  return 0;
}
