// Compiles a source text through the lexer and the code generator only: the
// shape the generator sees after include and user-procedure expansion when
// the program has neither.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compiler/builtins.h"
#include "compiler/code_generator.h"
#include "compiler/compile_result.h"
#include "compiler/compiler.h"
#include "compiler/lexer.h"

namespace orvex::compiler::testing {

inline CompileInput inputFor(std::string_view source, const device::DeviceInfo& device = {}) {
  CompileInput in;
  in.mainSheet.caption = "main.txt";
  in.mainSheet.text = std::string(source);
  in.device = device;
  return in;
}

// A whole compile of one main sheet "main.txt".
inline CompileResult compileSource(std::string_view source, const device::DeviceInfo& device = {}) {
  return compile(inputFor(source, device));
}

// Lexes input's main sheet into result and registers the built-ins.
inline void lexInto(CompileResult& result, const CompileInput& in) {
  Lexer lexer(result, in);
  std::string_view text = in.mainSheet.text;
  int32_t line = 1;
  while (true) {
    const auto end = text.find('\n');
    lexer.scanLine(line, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++line;
  }
  lexer.classify();
  registerBuiltins(result);
}

inline CompileResult generateSource(std::string_view source, const device::DeviceInfo& device = {}) {
  const CompileInput in = inputFor(source, device);
  CompileResult result;
  lexInto(result, in);
  generate(result, in);
  return result;
}

// The error lines among the message lines.
inline std::vector<std::string> errorLines(const CompileResult& result) {
  std::vector<std::string> out;
  for (const auto& m : result.messages) {
    if (m.rfind("*error_", 0) == 0) out.push_back(m);
  }
  return out;
}

}  // namespace orvex::compiler::testing
