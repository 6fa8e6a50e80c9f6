// What the attached unit told us about itself. Owned by the command window's
// link; the compiler and the run preparation read it.
#pragma once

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

}  // namespace orvex::device
