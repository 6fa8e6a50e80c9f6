// Splits the byte stream the bridge carries into command frames, the way the
// unit's firmware reads it: "#", two decimal digits NN, a command character
// and NN argument characters, or the bare end mark "~~~~~~~~". Writes may
// cut a frame anywhere or carry several; bytes that cannot start a frame are
// set aside and reported as one garbage run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::unit {

struct UnitFrame {
  enum class Kind { frame, endMark, garbage };
  Kind kind = Kind::frame;
  char command = 0;      // frames only
  std::string argument;  // frames: the NN characters; garbage: the bytes skipped
  std::string text;      // the frame as it came
};

class FrameParser {
 public:
  // Everything complete in the bytes so far, in order; an unfinished frame
  // waits for the next call.
  std::vector<UnitFrame> feed(std::string_view bytes);
  // The start of a frame still waiting for its rest.
  const std::string& pending() const { return buffer; }
  std::size_t garbageBytes() const { return skipped; }
  // Forgets an unfinished frame (a new connection starts clean).
  void reset();

 private:
  void flushGarbage(std::vector<UnitFrame>& out);

  std::string buffer;
  std::string garbage;
  std::size_t skipped = 0;
};

}  // namespace orvex::unit
