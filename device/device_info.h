// What the attached unit told us about itself. Owned by the command window's
// link; the compiler and the run preparation read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orvex::device {

struct DeviceInfo {
  bool unitPresent = false;   // the unit was opened
  int deviceRevision = 0;     // firmware revision from the information reply
  bool branchPad = false;     // the unit keeps the tested value on a branch
  bool userLimitAbs = false;  // abs and limit come as user functions
  bool oldFlashMap = false;   // the unit uses the old flash layout
};

// The flags an attached unit of this firmware revision gives, as its
// information reply sets them. Revisions 2, 5, 8 and 11 are special builds
// that carry the later features early.
DeviceInfo deviceInfoForRevision(int revision);

// Whether the attached unit predates arrays and the state functions
// (revision below 18 and not a special build). False without a unit.
bool lacksExtendedFeatures(const DeviceInfo& info);

// The unit waits to answer an information request until this many bytes
// are queued; fewer means the reply is not complete yet.
inline constexpr std::size_t kInfoReplyMinBytes = 124;

// Flash use of the unit's switch, table and command areas, in bytes.
struct FlashUse {
  std::int64_t usedSw = 0, usedTbl = 0, usedCmd = 0;
  std::int64_t freeSw = 0, freeTbl = 0, freeCmd = 0;
};

// Everything the information reply says, decoded.
struct InfoReply {
  std::string text;           // the reply up to a NUL, if one occurs
  DeviceInfo info;            // revision and the flags it gives
  std::string revisionText;   // the revision left-padded with "0" to four digits
  std::string model;          // characters 11-12 of the reply
  unsigned exId = 0;          // extension interface board, 0 when none
  int gMode = 0;              // non-zero: the unit is already running
  std::uint32_t addrSW = 0, addrTBL = 0, addrCMD = 0;
  int stdAlone = 0;           // automatic run at power-up
  FlashUse flash;             // all zero unless the three addresses came
  std::vector<std::string> missingKeys;  // keys the reply lacked; they read as 0
};

// Decodes an information reply. `settingsRevision` above 0 (the "sNum"
// setting) overrides the revision the unit reports. A reply without a
// readable revision is refused.
Result<InfoReply> decodeInfoReply(std::string_view raw, int settingsRevision = 0);

// Flash figures from the three area addresses, for either flash layout.
FlashUse flashUse(std::uint32_t addrSW, std::uint32_t addrTBL, std::uint32_t addrCMD, bool oldFlashMap);

// The main window's status text for a connected unit, with the extension
// board named when it is one we know.
std::string connectionStatusText(const InfoReply& reply);
// The monitor's "usedSw =" / "usedTbl=" / "usedCmd=" lines.
std::vector<std::string> flashMonitorLines(const FlashUse& flash);
// The message-pane summary shown when the user asked for the information:
// an empty line, the start mode and the three areas' use in percent.
std::vector<std::string> infoSummaryLines(const InfoReply& reply);

}  // namespace orvex::device
