/*
 * Turns the bytes handed to FrameParser::feed into frames by scanning the carried-over buffer from
 * the front. At each position the scan yields an end mark or a complete "#NN" frame, waits for
 * more bytes, or moves one byte into the garbage run. Consumed bytes are erased, so an unfinished
 * prefix stays in buffer for the next call. The garbage run goes out as a single frame just before
 * the next recognised frame, or when the buffer empties. reset clears buffer and garbage but
 * leaves the skipped count.
 */
#include "unit/frame_parser.h"

#include <algorithm>

namespace orvex::unit {

namespace {
constexpr std::string_view kEndMark = "~~~~~~~~";
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void FrameParser::reset() {
  buffer.clear();
  garbage.clear();
}

void FrameParser::flushGarbage(std::vector<UnitFrame>& out) {
  if (garbage.empty()) return;
  UnitFrame run;
  run.kind = UnitFrame::Kind::garbage;
  // The argument is moved out of garbage, so the clear below is what leaves garbage empty for the
  // next run.
  run.argument = std::move(garbage);
  run.text = run.argument;
  out.push_back(std::move(run));
  garbage.clear();
}

std::vector<UnitFrame> FrameParser::feed(std::string_view bytes) {
  buffer.append(bytes);
  std::vector<UnitFrame> out;
  std::size_t at = 0;
  auto skipOne = [&] {
    garbage.push_back(buffer[at++]);
    ++skipped;
  };
  while (at < buffer.size()) {
    const std::string_view rest = std::string_view(buffer).substr(at);
    if (rest[0] == '~') {
      const std::size_t n = std::min(rest.size(), kEndMark.size());
      if (rest.substr(0, n) == kEndMark.substr(0, n)) {
        // A trailing prefix of the mark, e.g. "~~~" at the end of the bytes, waits for more; a '~'
        // followed by anything else is skipped alone.
        if (n < kEndMark.size()) break;  // may still become the end mark
        flushGarbage(out);
        out.push_back({UnitFrame::Kind::endMark, 0, {}, std::string(kEndMark)});
        at += kEndMark.size();
        continue;
      }
      skipOne();
      continue;
    }
    if (rest[0] != '#') {
      skipOne();
      continue;
    }
    // "#" and the digits that have come so far must still be able to form a frame.
    if (rest.size() < 3) {
      // "#" followed by a non-digit is skipped at once; a bare "#" or "#5" at the end waits.
      if (rest.size() == 2 && !digit(rest[1])) {
        skipOne();
        continue;
      }
      break;
    }
    if (!digit(rest[1]) || !digit(rest[2])) {
      skipOne();
      continue;
    }
    // The length covers '#', two digits, the command and NN argument characters, e.g. "#03xabc"
    // gives 4 + 3 = 7, command 'x', argument "abc".
    const std::size_t length = 4 + static_cast<std::size_t>((rest[1] - '0') * 10 + (rest[2] - '0'));
    // While a frame waits, the garbage before it stays unreported until that frame completes.
    if (rest.size() < length) break;
    flushGarbage(out);
    UnitFrame frame;
    frame.command = rest[3];
    frame.argument = std::string(rest.substr(4, length - 4));
    frame.text = std::string(rest.substr(0, length));
    out.push_back(std::move(frame));
    at += length;
  }
  buffer.erase(0, at);
  // A garbage run is reported once it ends, or at once when nothing follows.
  if (buffer.empty()) flushGarbage(out);
  return out;
}

}  // namespace orvex::unit
