#include "device/device_info.h"

namespace orvex::device {

namespace {
bool specialBuild(int r) { return r == 2 || r == 5 || r == 8 || r == 11; }
}  // namespace

DeviceInfo deviceInfoForRevision(int revision) {
  DeviceInfo info;
  info.unitPresent = true;
  info.deviceRevision = revision;
  const bool special = specialBuild(revision);
  info.branchPad = (revision >= 22 && revision <= 33) || special;
  info.userLimitAbs = revision <= 21 && !special;
  info.oldFlashMap = revision <= 22 && !special;
  return info;
}

bool lacksExtendedFeatures(const DeviceInfo& info) {
  return info.unitPresent && info.deviceRevision < 18 && !specialBuild(info.deviceRevision);
}

}  // namespace orvex::device
