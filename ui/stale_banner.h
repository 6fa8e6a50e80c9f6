// The strip above the curves that says when they no longer match the
// program or its parameters, with the one click that makes them again.
// It follows the workspace and hides itself while the curves are current.
#pragma once

#include <QToolBar>

#include "app/workspace.h"

class QLabel;
class QToolButton;

namespace orvex::ui {

class StaleBanner : public QToolBar {
  Q_OBJECT
 public:
  StaleBanner(app::Workspace& workspace, QWidget* parent);

  // The text shown for each reason; empty for current curves.
  static QString explanation(app::Staleness why);

 private:
  void showStaleness(app::Staleness why);

  app::Workspace& space;
  QLabel* LabelStale = nullptr;
  QToolButton* ToolBtnRerun = nullptr;
  QAction* rerunAction = nullptr;  // shows and hides ToolBtnRerun in the bar
};

}  // namespace orvex::ui
