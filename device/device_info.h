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

}  // namespace orvex::device
