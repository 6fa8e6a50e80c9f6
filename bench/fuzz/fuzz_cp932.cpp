// CP932 to UTF-8 and back, and the line splitting of the file readers.
#include <cstdint>
#include <string_view>

#include "base/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex::base;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  orvex::Result<std::string> utf8 = cp932ToUtf8(bytes);
  if (utf8) {
    orvex::Result<std::string> back = utf8ToCp932(*utf8);
    if (!back) __builtin_trap();  // what came from CP932 must go back
  }
  orvex::Result<std::string> cp = utf8ToCp932(bytes);
  (void)cp;
  for (std::size_t i = 0; i < bytes.size(); ++i) (void)utf8SequenceLength(bytes, i);
  (void)splitLineEnds(bytes);
  return 0;
}
