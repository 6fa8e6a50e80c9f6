// Seeded random programs: token soup must end in error lines (never a crash
// or a hang), and generated programs that compile must have every branch
// land on a word, as the interpreter relies on.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compiler/compiler.h"
#include "generate_fixture.h"
#include "engine/code_words.h"

namespace orvex::compiler {
namespace {

using testing::compileSource;

// Runs 200 random token strings through a whole compile, the even ones wrapped in declarations and
// an open proc block. The only check is that each compile either succeeds or leaves at least one
// message or notice, so a crash, a hang or a silent failure shows up here.
TEST(GeneratorRobustness, TokenSoupGivesErrorsNotCrashes) {
  const char* vocab[] = {"var", "array", "alias", "proc", "{", "}", "(", ")", "[", "]", ";", ",", "=", "+", "-",
                         "*", "/", "%", "<", "==", "!", "&&", "if", "elsif", "else", "while", "a", "t", "k", "f",
                         "return", "1", "0", "-1", "2.5", "64", "\"s.txt\"", "lag1", "fir", "delay", "fft", "cic",
                         "Fin", "auxfunc", "putState", "mulMatV", "bqLpf", "sin", "statein", "state", "\n"};
  // The fixed seed makes every run build the same 200 sources, so a failing source printed by
  // SCOPED_TRACE can be rerun as it stands.
  std::mt19937 rng(7);
  for (int it = 0; it < 200; ++it) {
    std::string s = it % 2 == 0 ? "var a; array t[4]; k = 2; f = \"s.txt\"; proc{ " : "";
    // From 0 to 59 tokens. Zero gives an empty source on odd iterations and an empty proc block on
    // even ones.
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) s += std::string(vocab[rng() % std::size(vocab)]) + " ";
    if (it % 2 == 0) s += "}";
    // Every fifth iteration compiles for the device of a random revision from 0 to 39, so
    // device-dependent paths are exercised as well as the default device.
    const device::DeviceInfo dev = it % 5 == 0 ? device::deviceInfoForRevision(static_cast<int>(rng() % 40)) : device::DeviceInfo{};
    const CompileResult r = compileSource(s, dev);
    SCOPED_TRACE(s);
    EXPECT_TRUE(r.succeeded || !r.messages.empty() || !r.notices.empty());
  }
}

// Sixteen operators: expr picks one with gen() % 16, so the count here and that modulus must stay
// equal.
constexpr const char* kOps[] = {"+", "-", "*", "/", "<", ">", "&&", "||", "%", "&", "|", "^", "==", "!=", ">=", "<="};

// Random statements over a fixed set of declared names.
struct ProgramMaker {
  // One engine, seeded 11, serves expr, statement and the test's own statement count, so the 120
  // programs are the same on every run.
  std::mt19937 gen{11};
  std::string expr(int depth);
  std::string statement(int depth);
};

// Past depth 3 only cases 0 to 3 (names and literals) are drawn, which ends the recursion. Below
// it the default branch covers draws 9 and 10, so binary expressions come up twice as often as any
// other form.
std::string ProgramMaker::expr(int depth) {
  switch (gen() % (depth > 3 ? 4 : 11)) {
    case 0: return "a";
    case 1: return std::to_string(gen() % 5);
    case 2: return "t[" + std::to_string(gen() % 4) + "]";
    case 3: return "k";
    case 4: return "(" + expr(depth + 1) + ")";
    case 5: return "-" + expr(depth + 1);
    case 6: return "lag1(" + expr(depth + 1) + ", 1)";
    // g is the user procedure declared at the head of every test program, so this inlines a body
    // inside an expression.
    case 7: return "g(" + expr(depth + 1) + ")";
    case 8: return "Fin(1, f) + fir(a, 3, f)";
    default: return expr(depth + 1) + " " + kOps[gen() % 16] + " " + expr(depth + 1);
  }
}

// Past depth 2 only the three flat statements are drawn, which bounds the nesting of if and while.
std::string ProgramMaker::statement(int depth) {
  switch (gen() % (depth > 2 ? 3 : 6)) {
    case 0: return "a = " + expr(0) + ";";
    case 1: return "t[" + expr(1) + "] = " + expr(0) + ";";
    case 2: return "y = auxfunc(x1) + bqLpf(a, 100, 0.7) + mulMatV(t, t, 2, 2, f);";
    case 3: {
      std::string s = "if " + expr(0) + " { " + statement(depth + 1) + " }";
      // Adds zero to two elsif branches.
      for (unsigned i = gen() % 3; i > 0; --i) s += " elsif " + expr(0) + " { " + statement(depth + 1) + " }";
      if (gen() % 2) s += " else { " + statement(depth + 1) + " " + statement(depth + 1) + " }";
      return s;
    }
    case 4: return "while " + expr(0) + " { " + statement(depth + 1) + " }";
    default: return "z = delay(a, 3) + cic(a, 2, 3) + putState(s, 1, a) + getState(s, 1);";
  }
}

// Compiles 120 random programs and skips those that fail. For each success it runs the engine's
// verifier over the code words and reports the faulting word address together with the code text.
TEST(GeneratorRobustness, EveryBranchOfACompiledProgramLandsOnAWord) {
  ProgramMaker maker;
  int compiled = 0;
  for (int it = 0; it < 120; ++it) {
    std::string s = "g(u){ x1 = lag1(u, 1); return x1; }\nvar a; var y; var z; array t[4]; k = 2; f = \"s.txt\";\nproc{\n";
    for (unsigned i = 1 + maker.gen() % 8; i > 0; --i) s += maker.statement(0) + "\n";
    s += "}\n";
    const device::DeviceInfo dev = it % 3 == 0 ? device::deviceInfoForRevision(25) : device::DeviceInfo{};
    const CompileResult r = compileSource(s, dev);
    if (!r.succeeded) continue;  // auxfunc before any inlined body, for one
    ++compiled;
    SCOPED_TRACE(s);
    const engine::CodeCheck check = engine::verifyCodeWords(r.CodeWords);
    EXPECT_EQ(check.fault, engine::FaultCode::none) << "at word " << check.address << "\n" << r.ExecCodeText;
  }
  // At least 31 of the 120 must compile, so the branch check cannot pass just because almost every
  // program failed.
  EXPECT_GT(compiled, 30);
}

}  // namespace
}  // namespace orvex::compiler
