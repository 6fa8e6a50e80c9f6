// Where the simulator and curve windows open when the project does not say,
// and how placement keys from another screen are brought back into reach.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "base/project_model.h"
#include "app/window_placement.h"
#include "desktop_fixture.h"

namespace orvex::app::testing {
namespace {

// Grows a client rectangle by the window frame, kFrameSide on the left, right and bottom and
// kFrameTop on top, so the checks work on what the screen actually shows.
QRect outer(const QRect& client) { return client.adjusted(-kFrameSide, -kFrameTop, kFrameSide, kFrameSide); }

// Formats a rectangle as "x,y WxH"; comparing these strings gives failure messages that read as
// rectangles.
std::string text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

TEST(CompanionDefaults, SimulatorBesideTheMainWindowAndCurvesOffTheSimulator) {
  const QRect designMain(366, 134, 494, 513);
  const QSize sim(460, 480);
  const QSize curve(640, 420);
  enum Side { Right, Left, Over };
  struct Row {
    const char* name;
    QRect screen;
    QRect main;
    Side side;
    int simWidth;       // the simulator's width after placing
    bool curveBelowSim;
  };
  const Row rows[] = {
      {"1400x900", QRect(0, 0, 1400, 900), designMain, Right, 460, false},
      {"1280x900, narrowed to fit", QRect(0, 0, 1280, 900), designMain, Right, 1280 - 872 - 8, false},
      {"1920x1200", QRect(0, 0, 1920, 1200), designMain, Right, 460, true},
      {"1920x1080", QRect(0, 0, 1920, 1080), designMain, Right, 460, false},
      {"main window on the right", QRect(0, 0, 1600, 900), QRect(1000, 100, 494, 513), Left, 460, false},
      {"panel on top", QRect(0, 28, 1400, 872), designMain, Right, 460, false},
      {"no room on either side", QRect(0, 0, 640, 480), QRect(100, 50, 494, 400), Over, 460, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The curve width checked below must stay at 240 or more, the value of the last argument
    // passed here.
    const CompanionPlacement place = companionDefaults(row.screen, row.main, sim, curve, 300, 240);
    SCOPED_TRACE("sim " + text(place.sim) + ", curve " + text(place.curve));
    // Only the simulator's width may change, as in the narrowed row; its height always stays as
    // requested.
    EXPECT_EQ(place.sim.width(), row.simWidth);
    EXPECT_EQ(place.sim.height(), sim.height());
    const QRect simOuter = outer(place.sim);
    const QRect mainOuter = outer(row.main);
    // Right and Left require a gap between the two outer frames, not just between the client
    // areas.
    switch (row.side) {
      case Right:
        EXPECT_GT(simOuter.left(), mainOuter.right());
        break;
      case Left:
        EXPECT_LT(simOuter.right(), mainOuter.left());
        break;
      case Over:
        // Against the right edge: the main window's menus stay in sight.
        EXPECT_EQ(simOuter.right(), row.screen.right());
        break;
    }
    // With no room on either side, the simulator overlaps the main window, so the containment and
    // curve-overlap checks apply only to the other rows.
    if (row.side != Over) {
      EXPECT_TRUE(row.screen.contains(simOuter)) << text(simOuter);
      EXPECT_FALSE(outer(place.curve).intersects(simOuter));
      EXPECT_TRUE(row.screen.contains(outer(place.curve))) << text(outer(place.curve));
    }
    // Only the 1920x1200 row expects the curve straight below the simulator with the same left
    // edge; on every other row that arrangement must not occur.
    EXPECT_EQ(place.curve.left() == place.sim.left() && place.curve.top() > place.sim.bottom(), row.curveBelowSim);
    EXPECT_GE(place.curve.width(), 240);
    EXPECT_EQ(place.curve.height(), curve.height());
  }
}

TEST(ReachablePlace, AWindowOffEveryScreenComesBack) {
  // Two screens side by side: x 0 to 1279 with height 800, and x 1280 to 3199 with height 1080.
  const std::vector<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
  struct Row {
    const char* name;
    QRect window;
    QRect expected;
  };
  // In the row beyond the right edge, x becomes 1280 - kFrameSide - 400, so the client right edge
  // is 1279 - kFrameSide and the outer frame ends at 1279, the first screen's last column, while y
  // stays 100.
  const Row rows[] = {
      {"on the first screen", QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
      {"on the second screen", QRect(2000, 500, 400, 300), QRect(2000, 500, 400, 300)},
      {"half off the right edge, title still there", QRect(3100, 100, 400, 300), QRect(3100, 100, 400, 300)},
      {"beyond the right edge", QRect(5000, 100, 400, 300), QRect(1280 - kFrameSide - 400, 100, 400, 300)},
      {"above the top", QRect(100, -200, 400, 300), QRect(100, kFrameTop, 400, 300)},
      {"below the second screen", QRect(2000, 1200, 400, 300), QRect(1280 - kFrameSide - 400, 800 - kFrameSide - 300, 400, 300)},
      {"larger than the screen", QRect(-3000, -3000, 2000, 1000), QRect(kFrameSide, kFrameTop, 2000, 1000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(text(reachablePlace(row.window, screens)), text(row.expected));
  }
  // With no screens at all, the rectangle comes back unchanged.
  EXPECT_EQ(reachablePlace(QRect(5000, 5000, 10, 10), {}), QRect(5000, 5000, 10, 10));
}

using FirstStart = Desktop;

// An example project carries no placement keys: the simulator and curve
// windows get places from the screen, not the corner. (The test screen is too
// small to keep them apart; CompanionDefaults covers real screen sizes.)
TEST_F(FirstStart, CompanionWindowsGetPlacesOfTheirOwn) {
  const QString project = copyProject("pid_demo");
  start(project);
  // The generate button compiles the project and brings up the simulator window.
  main->findChild<QToolButton*>("ToolBtnGen")->click();
  ASSERT_TRUE(sim->isVisible());
  EXPECT_NE(sim->geometry().topLeft(), QPoint(0, 0));
  EXPECT_NE(curve->geometry().topLeft(), QPoint(0, 0));
  // Every toolbar button in sight, none pushed into the overflow menu.
  EXPECT_GE(sim->width(), sim->findChild<QToolBar*>("ToolBar")->sizeHint().width());
  EXPECT_GE(curve->width(), curve->findChild<QToolBar*>("ToolBar")->sizeHint().width());

  // The save records those places, and the next run puts the windows there.
  const QRect simPlace = sim->geometry();
  const QRect curvePlace = curve->geometry();
  // Moving the main window after opening makes its saved place differ from the one the project
  // opened with, so the reopen below shows that the save wrote the current place.
  main->move(main->geometry().x() + 10, main->geometry().y() + 20);
  const QRect mainPlace = main->geometry();
  // SaveProject returns false when the save went through.
  ASSERT_FALSE(main->SaveProject());
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "#leftSim=", "?"), std::to_string(simPlace.x()));
  restart();
  start(project);
  EXPECT_EQ(main->geometry(), mainPlace);
  // The simulator is compared by its corner only, and the curve window by its whole rectangle.
  EXPECT_EQ(sim->geometry().topLeft(), simPlace.topLeft());
  EXPECT_EQ(curve->geometry(), curvePlace);
}

TEST_F(FirstStart, PlacementKeysFromALargerScreenStayReachable) {
  const QString project = copyProject("pid_demo");
  {
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("#leftMain=4000\r\n#topMain=3000\r\n#leftSim=-2500\r\n");
  }
  start(project);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (QWidget* window : {static_cast<QWidget*>(main), static_cast<QWidget*>(sim)}) {
    SCOPED_TRACE(window->objectName().toStdString());
    // Only the top-left corner must land in the primary screen's available area; the window may
    // still reach past its far edges.
    EXPECT_TRUE(screen.contains(window->geometry().topLeft())) << text(window->geometry());
  }
}

}  // namespace
}  // namespace orvex::app::testing
