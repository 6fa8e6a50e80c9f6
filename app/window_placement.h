// Where the windows go on the screen when the project does not say.
//
// The main window has its designed place. The simulator window and the curve
// window get theirs on the first show, before the start-up project is opened,
// so a project without placement keys (every example, every new project)
// opens them beside the main window instead of all on one corner. A project
// that carries the keys places them itself; keys written on a larger screen
// are pulled back so each window's title bar can still be reached.
//
// All rectangles are client areas (QWidget::geometry): that is what a save
// writes and an open restores, so a window keeps its place from save to save
// whatever frame the window manager draws around it.
#pragma once

#include <QRect>
#include <QSize>
#include <string_view>
#include <vector>

#include "base/project_keys.h"  // the placement keys callers pass
#include "base/project_model.h"

namespace orvex::app {

// Room left for the frame the window manager draws around a client area we
// cannot measure yet (the windows are not mapped when we place them).
constexpr int kFrameSide = 4;    // left, right and bottom border
constexpr int kFrameTop = 30;    // title bar
constexpr int kWindowGap = 8;    // between two frames

struct CompanionPlacement {
  QRect sim;    // simulator window
  QRect curve;  // curve window
};

// The simulator window goes beside the main window (right, else left; narrowed
// down to simMinWidth to fit), top-aligned with it. The curve window goes below
// the simulator window when it fits there, else beside it towards the main
// window along the bottom of the screen (narrowed down to curveMinWidth): it
// may cover part of the editor, not the simulator's buttons and adjuster that
// a user works with between runs. Only a screen too small for both overlaps.
CompanionPlacement companionDefaults(const QRect& available, const QRect& main, QSize sim, QSize curve,
                                     int simMinWidth, int curveMinWidth);

// A client rectangle moved (not resized) so that its title bar lies on one of
// the screens: at least kMinVisibleWidth of it across and its top inside. A
// rectangle that already qualifies comes back unchanged. Without screens the
// rectangle is kept.
constexpr int kMinVisibleWidth = 100;
QRect reachablePlace(const QRect& window, const std::vector<QRect>& availableScreens);

}  // namespace orvex::app

class QWidget;

namespace orvex::app {

class Dialogs;

// The project keys of one window's place; an empty key keeps that value.
struct PlacementKeys {
  std::string_view top;
  std::string_view left;
  std::string_view height;
  std::string_view width;
};

// Places a window as the project's keys say, pulled back onto a screen. A
// value that is not a decimal integer is reported and that one value is
// left alone; the open goes on, so the project is never half-loaded.
void placeFromProject(QWidget& window, base::ProjectLines& lines, const PlacementKeys& keys, Dialogs& dialogs);

}  // namespace orvex::app
