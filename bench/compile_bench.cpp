// Time of a whole compile of a program near the token limit: scanning,
// classification, code generation, conversion, listing and report.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "compiler/compiler.h"

namespace {

// About 8000 tokens of declarations, block calls, branches, loops and array
// work, repeated with distinct signals.
std::string largeProgram() {
  std::string s = "var a; var b; var n; array buf[16]; k = 2; f = \"coef.txt\";\n";
  for (int i = 0; i < 40; ++i) s += "var c" + std::to_string(i) + ";";
  s += "\nproc{\n";
  for (int i = 0; i < 100; ++i) {
    const std::string x = "x" + std::to_string(i);
    const std::string c = "c" + std::to_string(i % 40);
    s += x + " = lag1(a * 2 + b, 0.5) + " + c + ";\n";
    s += "if " + x + " > a { " + c + " = " + c + " + 1; } elsif " + x + " < b { " + c + " = " + c +
         " - 1; } else { " + c + " = 0; }\n";
    s += "n = 0; while n < 3 { n = n + 1; buf[n] = buf[n - 1] * 0.9 + -" + x + "; }\n";
  }
  s += "y = fir(a, 4, f) + delay(b, k);\n}\n";
  return s;
}

void BM_CompileLargeProgram(benchmark::State& state) {
  orvex::compiler::CompileInput input;
  input.mainSheet.caption = "main.txt";
  input.mainSheet.text = largeProgram();
  const orvex::compiler::CompileResult check = orvex::compiler::compile(input);
  if (!check.succeeded) {
    state.SkipWithError(check.messages.empty() ? "compile failed" : check.messages.front().c_str());
    return;
  }
  for (auto _ : state) {
    orvex::compiler::CompileResult result = orvex::compiler::compile(input);
    benchmark::DoNotOptimize(result.CodeWords.data());
  }
  state.counters["tokens"] = static_cast<double>(check.tokens.count());
  state.counters["words"] = static_cast<double>(check.codeWordCounter);
  state.counters["symbols"] = static_cast<double>(check.symbols.count());
}
BENCHMARK(BM_CompileLargeProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
