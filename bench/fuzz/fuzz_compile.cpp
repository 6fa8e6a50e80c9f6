// The whole compile pipeline from source text. The first byte picks the unit;
// the rest is split at "\0\1" into the main sheet and up to two pages.
#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_common.h"
#include "compiler/compiler.h"
#include "compiler/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using namespace orvex;
  compiler::CompileInput input;
  input.device = fuzz::deviceFor(data[0]);
  std::vector<std::string> parts =
      fuzz::splitParts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 3);
  input.mainSheet = {"main.txt", parts[0]};
  for (std::size_t i = 1; i < parts.size(); ++i) input.pageSheets.push_back({"page" + std::to_string(i) + ".txt", parts[i]});
  input.projectFolder = "/nonexistent-fuzz-folder/";
  compiler::CompileResult result = compiler::compile(input);
  (void)compiler::tokenListing(result.tokens);
  (void)compiler::symbolListing(result.symbols);
  return 0;
}
