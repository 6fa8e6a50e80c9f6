#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <string>

#include "app/dialogs.h"
#include "app/qt_tr.h"

namespace orvex::app {

namespace {

// A window's outer extent from its client area, with the frame we allow for.
struct Outer {
  int left, top, width, height;
  int right() const { return left + width; }    // one past the last column
  int bottom() const { return top + height; }   // one past the last row
};

Outer outerOf(const QRect& client) {
  return {client.left() - kFrameSide, client.top() - kFrameTop, client.width() + 2 * kFrameSide,
          client.height() + kFrameTop + kFrameSide};
}

QRect clientOf(int outerLeft, int outerTop, int width, int height) {
  return {outerLeft + kFrameSide, outerTop + kFrameTop, width, height};
}

// lo when the range is empty (the window is larger than the room).
int clampToRange(int value, int lo, int hi) { return hi < lo ? lo : std::clamp(value, lo, hi); }

}  // namespace

CompanionPlacement companionDefaults(const QRect& available, const QRect& main, QSize sim, QSize curve,
                                     int simMinWidth, int curveMinWidth) {
  const Outer screen{available.left(), available.top(), available.width(), available.height()};
  const Outer mainOuter = outerOf(main);
  const int frameWidth = 2 * kFrameSide;
  // Some window managers take the point we give for the frame's corner rather
  // than the client's and put the client a title bar lower: a window placed
  // against the bottom keeps that much in reserve.
  const int frameHeight = 2 * kFrameTop + kFrameSide;

  // The simulator window beside the main window.
  const int rightRoom = screen.right() - (mainOuter.right() + kWindowGap);
  const int leftRoom = (mainOuter.left - kWindowGap) - screen.left;
  int simWidth = sim.width();
  int simLeft = 0;
  if (rightRoom >= simWidth + frameWidth) {
    simLeft = mainOuter.right() + kWindowGap;
  } else if (leftRoom >= simWidth + frameWidth) {
    simLeft = mainOuter.left - kWindowGap - (simWidth + frameWidth);
  } else if (std::max(rightRoom, leftRoom) - frameWidth >= simMinWidth) {
    simWidth = std::max(rightRoom, leftRoom) - frameWidth;
    simLeft = rightRoom >= leftRoom ? mainOuter.right() + kWindowGap : screen.left;
  } else {
    // No room on either side: against the right edge, over the main
    // window's right part, so its menus and toolbar stay in sight.
    simLeft = clampToRange(screen.right() - (simWidth + frameWidth), screen.left, screen.right());
  }
  const int simHeight = sim.height();
  const int simTop = clampToRange(mainOuter.top, screen.top, screen.bottom() - (simHeight + frameHeight));
  const QRect simClient = clientOf(simLeft, simTop, simWidth, simHeight);
  const Outer simOuter = outerOf(simClient);

  // The curve window below the simulator window, or beside it towards the
  // main window along the bottom of the screen.
  const int curveHeight = curve.height();
  int curveWidth = curve.width();
  QRect curveClient;
  const int belowTop = simOuter.bottom() + kWindowGap;
  if (belowTop + curveHeight + frameHeight <= screen.bottom()) {
    const int left = clampToRange(simOuter.left, screen.left, screen.right() - (curveWidth + frameWidth));
    curveClient = clientOf(left, belowTop, curveWidth, curveHeight);
  } else {
    const int top = clampToRange(screen.bottom() - (curveHeight + frameHeight), screen.top, screen.bottom());
    const bool simOnRight = simOuter.left >= mainOuter.left;
    const int room = simOnRight ? (simOuter.left - kWindowGap) - screen.left
                                : screen.right() - (simOuter.right() + kWindowGap);
    // Narrowed to the room beside the simulator window, down to its minimum
    // width; below that it overlaps rather than becoming a sliver.
    if (room - frameWidth < curveWidth && room - frameWidth >= curveMinWidth) curveWidth = room - frameWidth;
    const int wanted = simOnRight ? simOuter.left - kWindowGap - (curveWidth + frameWidth)
                                  : simOuter.right() + kWindowGap;
    const int left = clampToRange(wanted, screen.left, screen.right() - (curveWidth + frameWidth));
    curveClient = clientOf(left, top, curveWidth, curveHeight);
  }
  return {simClient, curveClient};
}

QRect reachablePlace(const QRect& window, const std::vector<QRect>& availableScreens) {
  if (availableScreens.empty()) return window;
  const int needed = std::min(kMinVisibleWidth, window.width());
  for (const QRect& screen : availableScreens) {
    const bool topInside = window.top() >= screen.top() && window.top() <= screen.bottom();
    const int across = std::min(window.right(), screen.right()) - std::max(window.left(), screen.left()) + 1;
    if (topInside && across >= needed) return window;
  }
  const QRect& screen = availableScreens.front();
  const int left = clampToRange(window.left(), screen.left() + kFrameSide,
                                screen.right() + 1 - kFrameSide - window.width());
  const int top = clampToRange(window.top(), screen.top() + kFrameTop,
                               screen.bottom() + 1 - kFrameSide - window.height());
  return {left, top, window.width(), window.height()};
}

void placeFromProject(QWidget& window, base::ProjectLines& lines, const PlacementKeys& keys, Dialogs& dialogs) {
  auto read = [&](std::string_view key, int current) {
    if (key.empty()) return current;
    const std::string text = base::GetLineValue(lines, key, std::to_string(current));
    if (const auto value = base::PlacementValue(text)) return *value;
    dialogs.showError(QTrF("'{0}' は整数として読めません ({1})", text, std::string(key)));
    return current;
  };
  // Client-area coordinates, as the save writes them: the frame's position
  // is not known before the window manager has drawn it, and mixing the two
  // would move the window by its title bar at every save and open.
  const QRect now = window.geometry();
  const int top = read(keys.top, now.y());
  const int left = read(keys.left, now.x());
  const int height = read(keys.height, now.height());
  const int width = read(keys.width, now.width());
  std::vector<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  window.setGeometry(reachablePlace(QRect(left, top, width, height), screens));
}

}  // namespace orvex::app
