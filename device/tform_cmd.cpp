#include "device/tform_cmd.h"

namespace orvex::device {

TFormCmd::TFormCmd(app::Workspace& workspace, QWidget* parent) : QWidget(parent), space(workspace) {
  setObjectName("FormCmd");
  setWindowTitle(QStringLiteral("FormCmd"));
  connect(&space, &app::Workspace::unitOpening, this, &TFormCmd::openUnit);
}

void TFormCmd::openUnit() {
  space.deviceInfo() = DeviceInfo{};
  space.deviceInfo().deviceRevision = -1;
  space.setDeviceMenusEnabled(false);
  space.showStatus(app::StatusWindow::main, 1, QStringLiteral("シミュレーションモードで起動しました。"));
}

}  // namespace orvex::device
