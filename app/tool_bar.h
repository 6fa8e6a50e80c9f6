// Clicking a toolbar button by its control name, for the snapshot hook:
// each window answers the workspace's request for its own toolbar.
#pragma once

#include <QAction>
#include <QString>
#include <QToolBar>
#include <QToolButton>

namespace orvex::app {

// Clicks the button named `name` on `bar`; false when the bar has none.
inline bool clickToolBarButton(QToolBar& bar, const QString& name) {
  for (QAction* action : bar.actions()) {
    auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
    if (button != nullptr && button->objectName() == name) {
      button->click();
      return true;
    }
  }
  return false;
}

}  // namespace orvex::app
