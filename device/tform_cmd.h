// TFormCmd, the command window: never shown, it opens the unit for the
// workspace, which holds the unit's flags and the send routine every frame
// leaves through. Until the USB link exists it runs without a unit: the
// program starts in simulation mode and frames go no further than the
// monitor's log.
#pragma once

#include <QWidget>

#include "app/workspace.h"

namespace orvex::device {

class TFormCmd : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCmd(app::Workspace& workspace, QWidget* parent = nullptr);

  // Opens the unit (after the start-up project is loaded). Without a unit
  // the flags stay clear, deviceRevision is -1 and the main window's status
  // panel 1 says that the program runs in simulation mode.
  void openUnit();

 private:
  app::Workspace& space;
};

}  // namespace orvex::device
