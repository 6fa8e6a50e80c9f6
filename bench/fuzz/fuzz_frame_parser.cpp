// The virtual unit's frame parser fed arbitrary writes. Byte 0 sets the
// write size; the same stream is then fed whole, and both must find the
// same frames.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "unit/frame_parser.h"

namespace {

std::vector<std::string> framesOf(const std::vector<orvex::unit::UnitFrame>& frames) {
  std::vector<std::string> out;
  for (const orvex::unit::UnitFrame& f : frames) {
    if (f.kind != orvex::unit::UnitFrame::Kind::garbage) out.push_back(f.text);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using orvex::unit::FrameParser;
  using orvex::unit::UnitFrame;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t step = 1 + data[0] % 16;

  FrameParser pieces;
  std::vector<UnitFrame> split;
  for (std::size_t at = 0; at < stream.size(); at += step) {
    std::vector<UnitFrame> got = pieces.feed(stream.substr(at, step));
    split.insert(split.end(), got.begin(), got.end());
  }
  FrameParser whole;
  const std::vector<UnitFrame> once = whole.feed(stream);
  if (framesOf(split) != framesOf(once)) __builtin_trap();  // cutting a write must not change the frames
  if (pieces.pending() != whole.pending()) __builtin_trap();
  for (const UnitFrame& f : once) {
    if (f.kind == UnitFrame::Kind::frame && (f.text.empty() || f.text[0] != '#')) __builtin_trap();
  }
  whole.reset();
  (void)whole.feed(stream);
  return 0;
}
