// The main window: tabbed source editor, message pane, menus and toolbar.
#pragma once

#include <QMainWindow>

namespace orvex::app {

class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormMain(QWidget* parent = nullptr);
};

}  // namespace orvex::app
