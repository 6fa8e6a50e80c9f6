// TFormCurve, the curve window: plots a recording (a simulation result or a
// unit recording) one strip per graph of the simulator window, measures
// times with two cursors, zooms and pages along the time axis and saves the
// displayed or all records as comma-separated text.
//
// It reads the record buffer in place through the RecordingDescription the
// simulator window hands it; it never copies or changes the cells. Whoever
// is about to reallocate or free the buffer detaches it first.
#pragma once

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/workspace.h"
#include "engine/record_buffer.h"
#include "ui/curve_cursors.h"
#include "ui/curve_painter.h"
#include "ui/curve_view.h"

class QAction;
class QLabel;
class QToolBar;
class QToolButton;

namespace orvex::ui {

class TFormCurve;

// PaintBox0: the drawing area of all strips. Its mouse events are those of
// the plot boxes.
class CurveCanvas : public QWidget {
 public:
  explicit CurveCanvas(TFormCurve* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TFormCurve* owner;
};

class TFormCurve : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 2048;

  explicit TFormCurve(app::Workspace& workspace, QWidget* parent = nullptr);
  ~TFormCurve() override;

  uint32_t dialogColour = 0xA0A0A0;  // colour dialog's colour, 0xRRGGBB ("Color" setting): the plot background

  // --- the hand-off from the simulator window ------------------------------
  // A new recording; `addresses` are the data addresses of its signals. The
  // view starts afresh when the time axis changed.
  void setRecording(const engine::RecordingDescription& recording, std::vector<int> addresses = {});
  // The graphs of the simulator window, as lists of signal names.
  void setGraphs(std::vector<std::vector<std::string>> graphs);
  // Rows filled so far (a recording still filling).
  void setAvailable(int rows);
  // Forgets the buffer: nothing is read from it until the next setRecording.
  void detachRecording();
  // Shows the window (a fresh full view when it was hidden) or repaints it.
  void showRecording();
  // Draws the strips again from the records (FormPaint).
  void repaintCurves();

  // --- state for the simulator window and tests ----------------------------
  const CurveScene& scene() const { return shown; }
  const CurveView& view() const { return timeAxis; }
  const CurveCursors& cursors() const { return cursorPair; }
  const std::vector<StripBoxes>& boxes() const { return strips; }
  const PaintResult& lastPaint() const { return painted; }
  QString statusText() const;
  QImage plotImage();  // the strips as last drawn, without the cursor lines

  // Runs the colour dialog; tests put their own in its place.
  std::function<std::optional<QColor>(const QColor& current, QWidget* parent)> chooseColour;

  // --- handlers ------------------------------------------------------------
  void MenuSaveClick();        // ToolBtnSave, MenuSaveView, MenuSaveAll
  void MenuCloseClick();
  void MenuResizeClick();      // MenuResize, ToolBtnFull
  void ToolBtnExpandClick();   // ToolBtnExpand, MenuZoom
  void ToolBtnShrinkClick();   // ToolBtnShrink, MenuShrink
  void ToolBtnRightClick();    // the eight paging controls
  void ColorClick();
  void MenuRedrawClick();
  // Mouse on a plot box, in canvas coordinates.
  void PaintBox0MouseDown(Qt::MouseButton button, QPoint at);
  void PaintBox0MouseMove(QPoint at);

  // The save itself: displayed records or all, to a file.
  bool saveRecords(bool displayedOnly, const QString& path);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class CurveCanvas;

  void buildUi();
  void buildMenus();
  void wireUp();
  void FormShow();
  void paintCanvas(QPainter& painter);
  void renderStrips();
  void viewChanged();
  void placeCursors();
  void updateCursorLabels();
  void updateButtons();
  void showReadout(double time);
  void setStatus(const QString& text);
  void clearCursors();
  int plotX(QPoint at) const;  // pointer x within the plot boxes, clamped
  bool onPlot(QPoint at) const;
  app::Dialogs& dialogs() { return space.dialogs(); }
  void hideEvent(QHideEvent* event) override;

  app::Workspace& space;
  CurveScene shown;
  CurveView timeAxis;
  CurveCursors cursorPair;
  std::vector<StripBoxes> strips;
  PaintResult painted;
  QImage strip;            // the strips as drawn, for cheap cursor updates
  bool stale = true;       // the strips must be drawn again
  QString designCaption;

  QToolBar* ToolBar = nullptr;
  QToolButton* ToolBtnSave = nullptr;
  QToolButton* ToolBtnExpand = nullptr;
  QToolButton* ToolBtnShrink = nullptr;
  QToolButton* ToolBtnFull = nullptr;
  QToolButton* ToolBtnLeft = nullptr;
  QToolButton* ToolBtnMoveL = nullptr;
  QToolButton* ToolBtnMoveR = nullptr;
  QToolButton* ToolBtnRight = nullptr;
  QWidget* PanelPosCursol = nullptr;
  QLabel* LabelPosCursolA = nullptr;
  QLabel* LabelPosCursolB = nullptr;
  QLabel* LabelTdiff = nullptr;
  QLabel* LabelFreq = nullptr;
  QLabel* StatusText = nullptr;
  CurveCanvas* PaintBox0 = nullptr;

  QAction* MenuSaveAll = nullptr;
  QAction* MenuSaveView = nullptr;
  QAction* MenuClose = nullptr;
  QAction* MenuZoom = nullptr;
  QAction* MenuShrink = nullptr;
  QAction* MenuResize = nullptr;
  QAction* MenuProc = nullptr;
  QAction* MenuDivR = nullptr;
  QAction* MenuDivL = nullptr;
  QAction* MenuBack = nullptr;
  QAction* Color = nullptr;
  QAction* MenuRedraw = nullptr;
};

}  // namespace orvex::ui
