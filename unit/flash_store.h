// The unit's flash as the virtual unit keeps it in a file: the stand-alone
// switch, how far the switch, table and command areas are written, and the
// command stream stored by the last ROM write. The file is text, one
// "key=value" line each and one "stream=" line per stored frame; it is
// replaced whole on every change, so a crash leaves the old or the new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace orvex::unit {

struct FlashState {
  int stdAlone = 0;
  long switchWrites = 0;  // setSW writes since the last erase of the switch area
  long tableWrites = 0;   // stored streams since the last erase of the table area
  long commandBytes = 0;  // bytes written into the command area since its erase
  std::vector<std::string> stream;  // frames of the stored program, end mark excluded

  // The area addresses the information reply reports.
  std::uint32_t addrSW(bool oldFlashMap) const;
  std::uint32_t addrTBL(bool oldFlashMap) const;
  std::uint32_t addrCMD() const;
};

// A missing file is an empty flash; a file that is not ours is an error.
Result<FlashState> loadFlash(const std::string& path);
Status saveFlash(const std::string& path, const FlashState& state);

}  // namespace orvex::unit
