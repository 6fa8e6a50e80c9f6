// TFormCmd, the command window: never shown, it owns the link to the unit
// and the unit's flags, and every frame for the unit leaves through its
// sendCommand. Until the USB link exists it runs without a unit: the
// program starts in simulation mode and frames go no further than the
// monitor's log.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/windows.h"
#include "device/device_info.h"

namespace orvex::device {

class TFormCmd : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCmd(QWidget* parent = nullptr);
  void attachWindows(const app::Windows& windows);

  // Opens the unit (at the main window's first show). Without a unit the
  // flags stay clear, deviceRevision is -1 and the main window's status
  // panel 1 says that the program runs in simulation mode.
  void openUnit();

  // The one way out for every frame: with command capture on the text only
  // joins captured; otherwise it is written, counted and echoed to the
  // monitor as text + "(" + cntCmd + ")".
  void sendCommand(const std::string& text);

  // Stops a running program on the unit.
  void stopSequence();

  DeviceInfo info;                     // what the unit told us; read by the compiler
  int cntCmd = 0;                      // bytes sent since the last download began
  bool commandCapture = false;         // frames go into captured instead of the link
  std::vector<std::string> captured;   // frames of the command file being made

 private:
  app::Windows windows;
};

}  // namespace orvex::device
