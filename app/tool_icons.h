// Images of the main window's toolbar buttons: the desktop theme's icon
// where it has one, else one we draw, so the toolbar looks the same on a
// bare system.
#pragma once

#include <QIcon>
#include <QString>

namespace orvex::app {

// Icon for a toolbar button by its control name ("ToolBtnOpen", ...).
QIcon toolIcon(const QString& buttonName);

}  // namespace orvex::app
