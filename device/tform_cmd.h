// TFormCmd, the command window: never shown. It opens the unit for the
// workspace, whose session holds the link, the send routine and what the
// unit said, and its Timer polls for the information reply every 500 ms,
// turning each outcome into what the windows show.
#pragma once

#include <QWidget>

#include "app/workspace.h"

class QTimer;

namespace orvex::device {

class TFormCmd : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCmd(app::Workspace& workspace, QWidget* parent = nullptr);

  // Opens the unit (after the start-up project is loaded). Without a unit
  // that was asked for, the user chooses between going on without it and
  // ending the program; either way the attached devices are listed into the
  // monitor and the main window's status panel 1 says what is connected.
  void openUnit();

  // One tick of Timer (public so that tests can tick it).
  void TimerTimer();

 private:
  app::Workspace& space;
  QTimer* Timer = nullptr;
  int sNum = 0;  // the settings' revision override
};

}  // namespace orvex::device
