// The curve window on a known recording: its first show, cursors placed with
// the mouse and their labels, the value read-out, zoom and paging through its
// buttons, saving the displayed or all records, the background colour.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "engine/record_csv.h"
#include "tests/app/desktop_fixture.h"

namespace orvex::ui {
namespace {

class CurveWindow : public app::testing::Desktop {
 protected:
  // Two signals over `rows` records in 1 s: a = the record's time, b = 10 x a.
  void load(int rows, double recordTime = 1.0) {
    cells.assign(static_cast<std::size_t>(rows) * 3, 0.0f);
    for (int r = 0; r < rows; ++r) {
      cells[static_cast<std::size_t>(r) * 3] = static_cast<float>(r * recordTime / rows);
      cells[static_cast<std::size_t>(r) * 3 + 1] = static_cast<float>(10.0 * r * recordTime / rows);
    }
    engine::RecordingDescription recording;
    recording.buffer = cells.data();
    recording.columns = 3;
    recording.timeStep = static_cast<float>(recordTime / rows);
    recording.recordTime = static_cast<float>(recordTime);
    recording.recordLength = rows;
    recording.available = rows;
    recording.title = "シミュレーション結果";
    recording.names = {"a", "b"};
    recording.simulation = true;
    curve->setRecording(recording, {1, 2});
    curve->setGraphs({{"a"}, {"b"}});
    curve->resize(700, 400);
    curve->showRecording();
    curve->plotImage();
    fitPlotWidth(500);
  }

  // Resizes the window so that the plot boxes are exactly `width` pixels wide.
  void fitPlotWidth(int width) {
    const int now = curve->boxes().front().plot.width();
    curve->resize(curve->width() + width - now, curve->height());
    QCoreApplication::processEvents();
    curve->plotImage();
    ASSERT_EQ(curve->boxes().front().plot.width(), width);
  }

  QWidget* canvas() { return curve->findChild<QWidget*>("PaintBox0"); }

  // A left click at plot pixel x of the first strip.
  void clickAt(int x, Qt::MouseButton button = Qt::LeftButton) {
    const QRect plot = curve->boxes().front().plot;
    QTest::mouseClick(canvas(), button, {}, QPoint(plot.left() + x, plot.top() + 10));
  }
  void moveTo(int x) {
    const QRect plot = curve->boxes().front().plot;
    curve->PaintBox0MouseMove(QPoint(plot.left() + x, plot.top() + 10));
  }

  QString label(const char* name) { return curve->findChild<QLabel*>(name)->text(); }
  QToolButton* button(const char* name) { return curve->findChild<QToolButton*>(name); }
  QAction* action(const char* name) { return curve->findChild<QAction*>(name); }

  std::vector<float> cells;
};

TEST_F(CurveWindow, FirstShowIsTheFullViewWithPagingOffAndLabelsEmpty) {
  load(1000);
  EXPECT_EQ(curve->windowTitle(), "シミュレーション結果");
  EXPECT_FALSE(curve->view().zoomed());
  EXPECT_NEAR(curve->view().span().end, 1.0, 1e-6);
  for (const char* name : {"ToolBtnLeft", "ToolBtnMoveL", "ToolBtnMoveR", "ToolBtnRight", "ToolBtnShrink", "ToolBtnFull"}) {
    EXPECT_FALSE(button(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(button("ToolBtnExpand")->isEnabled());
  for (const char* name : {"LabelPosCursolA", "LabelPosCursolB", "LabelTdiff", "LabelFreq"}) {
    EXPECT_EQ(label(name), "") << name;
  }
  EXPECT_EQ(curve->boxes().size(), 2u);
}

TEST_F(CurveWindow, TwoCursorsTwentyMillisecondsApart) {
  load(1000);
  clickAt(100);  // A follows from 0.2 s
  moveTo(105);
  EXPECT_EQ(label("LabelPosCursolA"), "Ta=0.21s");
  moveTo(100);
  clickAt(100);  // A placed
  clickAt(110);  // B follows
  EXPECT_EQ(label("LabelPosCursolB"), "Tb=0.22s");
  clickAt(110);  // B placed
  EXPECT_TRUE(curve->cursors().bothPlaced());
  EXPECT_EQ(label("LabelPosCursolA"), "Ta=0.2s");
  EXPECT_EQ(label("LabelTdiff"), "dT=20ms");
  EXPECT_EQ(label("LabelFreq"), "f=50Hz");

  // The lines invert the plot's pixels: the background turns its inverse there.
  const QImage shown = canvas()->grab().toImage();
  const QRect plot = curve->boxes().front().plot;
  EXPECT_EQ(shown.pixel(plot.left() + 100, plot.top() + plot.height() / 2) & 0xFFFFFF, 0x5F5F5Fu);
  EXPECT_EQ(shown.pixel(plot.left() + 90, plot.top() + plot.height() / 2) & 0xFFFFFF, 0xA0A0A0u);

  // A right click clears them; so does Esc.
  clickAt(200, Qt::RightButton);
  EXPECT_FALSE(curve->cursors().a.drawn);
  EXPECT_EQ(label("LabelTdiff"), "");
  clickAt(50);
  QTest::keyClick(curve, Qt::Key_Escape);
  EXPECT_FALSE(curve->cursors().a.drawn);
}

TEST_F(CurveWindow, MovingAFollowingCursorReadsTheValuesUnderIt) {
  load(1000);
  clickAt(0);
  moveTo(250);  // 0.5 s: record 500
  // a on -0.1..1.1 reads with 3 decimals (0.1 -> 10: 2, plus 1); b on -1..11 with 2.
  EXPECT_EQ(curve->statusText(), "  a=+0.500  b=+5.00");
  const QRect plot = curve->boxes().front().plot;
  curve->PaintBox0MouseMove(QPoint(plot.right() + 50, plot.top()));  // held at the plot's edge
  EXPECT_EQ(curve->cursors().a.x, plot.width() - 1);

  // The next run's recording, on the same time axis: the values read from
  // the last one are not left standing as if they were the new ones.
  load(1000);
  EXPECT_EQ(curve->statusText(), "");
}

TEST_F(CurveWindow, ZoomBetweenCursorsThenFullViewBringsThemBack) {
  load(1000);
  clickAt(100);
  clickAt(100);
  clickAt(150);
  clickAt(150);
  button("ToolBtnExpand")->click();
  EXPECT_TRUE(curve->view().zoomed());
  EXPECT_NEAR(curve->view().span().start, 0.2, 1e-6);
  EXPECT_NEAR(curve->view().span().end, 0.3, 1e-6);
  EXPECT_EQ(curve->view().span().first, 200);
  EXPECT_FALSE(curve->cursors().a.drawn);
  EXPECT_EQ(label("LabelPosCursolA"), "");
  EXPECT_TRUE(button("ToolBtnLeft")->isEnabled());
  EXPECT_TRUE(button("ToolBtnRight")->isEnabled());
  EXPECT_TRUE(button("ToolBtnShrink")->isEnabled());
  EXPECT_TRUE(button("ToolBtnFull")->isEnabled());

  button("ToolBtnFull")->click();
  EXPECT_FALSE(curve->view().zoomed());
  EXPECT_TRUE(curve->cursors().bothPlaced());
  EXPECT_EQ(label("LabelPosCursolA"), "Ta=0.2s");
  EXPECT_EQ(label("LabelPosCursolB"), "Tb=0.3s");
  EXPECT_FALSE(button("ToolBtnFull")->isEnabled());
}

TEST_F(CurveWindow, MiddleZoomAndPagingThroughTheButtons) {
  load(1000);
  action("MenuZoom")->trigger();
  EXPECT_NEAR(curve->view().span().end, 0.5, 1e-6);
  EXPECT_FALSE(button("ToolBtnLeft")->isEnabled());
  button("ToolBtnMoveR")->click();
  EXPECT_NEAR(curve->view().span().start, 0.1, 1e-6);
  EXPECT_TRUE(button("ToolBtnMoveL")->isEnabled());
  button("ToolBtnRight")->click();
  EXPECT_NEAR(curve->view().span().start, 0.5, 1e-6);
  EXPECT_NEAR(curve->view().span().end, 1.0, 1e-6);
  EXPECT_FALSE(button("ToolBtnRight")->isEnabled());
  EXPECT_FALSE(action("MenuProc")->isEnabled());
  action("MenuBack")->trigger();
  EXPECT_NEAR(curve->view().span().start, 0.0, 1e-6);
  EXPECT_FALSE(button("ToolBtnLeft")->isEnabled());
  // Zoom out from one level deep is the full view.
  action("MenuShrink")->trigger();
  EXPECT_FALSE(curve->view().zoomed());
  EXPECT_NEAR(curve->view().span().end, 1.0, 1e-6);
}

TEST_F(CurveWindow, SavesTheDisplayedOrAllRecords) {
  load(10);
  action("MenuZoom")->trigger();           // [0, 0.5]: records 0..4
  button("ToolBtnRight")->click();         // [0.5, 1.0]: records 5..9
  const QString viewPath = folder.filePath("view");  // no extension: ".csv" is added
  dialogs.files = {viewPath};
  button("ToolBtnSave")->click();
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fileDialogs[0].title, "表示データの保存");
  EXPECT_TRUE(dialogs.fileDialogs[0].confirmOverwrite);
  EXPECT_EQ(fileBytes(viewPath + ".csv"),
            "time[s],(S)a,(S)b\r\n0.5,0.5,5\r\n0.6,0.6,6\r\n0.7,0.7,7\r\n0.8,0.8,8\r\n0.9,0.9,9");
  EXPECT_EQ(sim->statusText(0), "表示データを保存しました");

  const QString allPath = folder.filePath("all.csv");
  dialogs.files = {allPath};
  action("MenuSaveAll")->trigger();
  EXPECT_EQ(dialogs.fileDialogs.back().title, "全データの保存");
  const QByteArray all = fileBytes(allPath);
  EXPECT_TRUE(all.startsWith("time[s],(S)a,(S)b\r\n0,0,0\r\n0.1,0.1,1\r\n"));
  EXPECT_TRUE(all.endsWith("\r\n0.9,0.9,9"));
  EXPECT_EQ(all.count("\r\n"), 10);

  // A file that cannot be written is reported; a cancelled dialog does nothing.
  dialogs.files = {folder.filePath("no/such/folder/x.csv")};
  action("MenuSaveView")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "出力ファイルは使用中です");
  dialogs.files = {QString()};
  const auto asked = dialogs.messages.size();
  action("MenuSaveView")->trigger();
  EXPECT_EQ(dialogs.messages.size(), asked);
}

TEST_F(CurveWindow, BackgroundColourComesFromItsDialogAndIsKept) {
  load(100);
  QColor offered;
  curve->chooseColour = [&](const QColor& current, QWidget*) -> std::optional<QColor> {
    offered = current;
    return QColor(0x20, 0x40, 0x60);
  };
  action("Color")->trigger();
  EXPECT_EQ(offered, QColor(0xA0, 0xA0, 0xA0));
  EXPECT_EQ(curve->dialogColour, 0x204060u);
  const QRect plot = curve->boxes().front().plot;
  EXPECT_EQ(curve->plotImage().pixel(plot.left() + 1, plot.bottom() - 5) & 0xFFFFFF, 0x204060u);

  curve->chooseColour = [](const QColor&, QWidget*) -> std::optional<QColor> { return std::nullopt; };
  action("Color")->trigger();
  EXPECT_EQ(curve->dialogColour, 0x204060u);
}

TEST_F(CurveWindow, RedrawAndANewTimeAxisStartAFreshView) {
  load(1000);
  action("MenuZoom")->trigger();
  action("MenuRedraw")->trigger();
  EXPECT_TRUE(curve->isVisible());
  EXPECT_FALSE(curve->view().zoomed());

  action("MenuZoom")->trigger();
  load(1000, 2.0);
  EXPECT_FALSE(curve->view().zoomed());
  EXPECT_NEAR(curve->view().span().end, 2.0, 1e-6);
  action("MenuClose")->trigger();
  EXPECT_FALSE(curve->isVisible());
}

TEST_F(CurveWindow, DetachedRecordingDrawsNothingFromTheBuffer) {
  load(1000);
  curve->detachRecording();
  cells.clear();
  cells.shrink_to_fit();
  const QImage image = curve->plotImage();  // must not read the freed cells
  EXPECT_FALSE(image.isNull());
  clickAt(10);
  moveTo(20);
  EXPECT_EQ(curve->statusText(), "");
}

}  // namespace
}  // namespace orvex::ui
