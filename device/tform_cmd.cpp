#include "device/tform_cmd.h"

#include "app/tform_main.h"
#include "device/tform_mon.h"

namespace orvex::device {

TFormCmd::TFormCmd(QWidget* parent) : QWidget(parent) {
  setObjectName("FormCmd");
  setWindowTitle(QStringLiteral("FormCmd"));
}

void TFormCmd::attachWindows(const app::Windows& set) { windows = set; }

void TFormCmd::openUnit() {
  info = DeviceInfo{};
  info.deviceRevision = -1;
  if (windows.main) {
    windows.main->setDeviceMenusEnabled(false);
    windows.main->setStatusText(1, QStringLiteral("シミュレーションモードで起動しました。"));
  }
}

void TFormCmd::sendCommand(const std::string& text) {
  if (commandCapture) {
    captured.push_back(text);
    return;
  }
  // No link yet: the frame is counted and logged as if the unit had refused it.
  cntCmd += static_cast<int>(text.size());
  if (windows.mon) {
    windows.mon->appendMessage(QString::fromStdString(text) + "(" + QString::number(cntCmd) + ")");
  }
}

void TFormCmd::stopSequence() { sendCommand("#02g00#01L0#01fC"); }

}  // namespace orvex::device
