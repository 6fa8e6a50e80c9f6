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
#include <deque>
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
#include "ui/curve_readout.h"
#include "ui/curve_view.h"

class QAction;
class QDockWidget;
class QTableWidget;
class QTimer;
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
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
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

  // What the toolbar needs across, its buttons and cursor labels in sight.
  int toolBarWidth() const;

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

  // --- live drawing ----------------------------------------------------------
  // A run has begun filling the buffer: with live drawing on, the window
  // shows it and redraws as rows arrive, at most every kLiveIntervalMs.
  void startRecording(const engine::RecordingDescription& recording, std::vector<int> addresses,
                      std::vector<std::vector<std::string>> graphs);
  void recordGrown(int rows);
  bool liveDrawing() const;
  static constexpr int kLiveIntervalMs = 100;
  static constexpr int kLiveCostShare = 33;  // the interval is at least this many times a repaint's cost

  // --- per graph: vertical axis, grid, spectrum -----------------------------------------
  const std::vector<GraphSettings>& graphSettings() const { return shown.settings; }
  // Fixed bounds (nothing: automatic again); kept in the project.
  void setGraphRange(int graph, std::optional<AxisRange> range);
  void setGraphGrid(int graph, bool on);  // kept in the project
  void setGraphSpectrum(int graph, bool on);
  // Asks for a graph's bounds; tests put their own in its place.
  std::function<std::optional<AxisRange>(int graph, const AxisRange& current)> askRange;

  // --- earlier runs ----------------------------------------------------------------------
  static constexpr int kMaxKeptRuns = 4;
  int keptRuns() const { return static_cast<int>(kept.size()); }
  void clearKeptRuns();

  // --- cursor table and pictures -----------------------------------------------------------
  std::vector<ReadoutRow> readout() const;
  QString readoutTableText() const;  // what the copy command puts on the clipboard
  // Saves the view as it is drawn, at a size, as PNG or SVG by the name's
  // extension (PNG without one). False after the message.
  bool savePicture(const QString& path, QSize size);
  // Asks for the picture's size; tests put their own in its place.
  std::function<std::optional<QSize>(QSize current)> askPictureSize;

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
  // Wheel: the time axis zooms around the pointer (delta in eighths of a degree).
  void PaintBox0Wheel(QPoint at, int delta);
  void MenuPictureClick();
  void MenuOverlayClick();
  void MenuOverlayClearClick();
  void MenuGridClick();
  void MenuLiveClick();

  // The save itself: displayed records or all, to a file.
  bool saveRecords(bool displayedOnly, const QString& path);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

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
  void buildTools();
  void wireTools();
  void liveTick();
  void keepShownRun();
  void applyOverlays();
  void loadGraphSettings();
  void storeGraphSettings();
  void updateReadoutTable();
  void showSpectrumReadout(int x);
  int stripAt(QPoint at) const;        // strip whose frame holds the point, or -1
  bool onAxis(QPoint at, int& strip) const;  // on the value labels left of a plot box
  void showStripMenu(int strip, QPoint global);
  // The pointer's press on the canvas, for a drag or a click at release.
  void pressCanvas(Qt::MouseButton button, QPoint at);
  void dragCanvas(QPoint at);
  void releaseCanvas(Qt::MouseButton button, QPoint at);
  bool zoomKey(int key);
  void paintDragBand(QPainter& painter);
  CurveStyle windowStyle() const;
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
  QAction* MenuPicture = nullptr;
  QAction* MenuGrid = nullptr;
  QAction* MenuLive = nullptr;
  QAction* MenuOverlay = nullptr;
  QAction* MenuOverlayClear = nullptr;
  QAction* MenuReadout = nullptr;
  QDockWidget* DockReadout = nullptr;
  QTableWidget* TableReadout = nullptr;
  QTimer* TimerLive = nullptr;

  // A run kept for the overlay: its own copy of the rows, and the project's
  // parameter and run settings when it was made.
  struct KeptRun {
    std::vector<float> cells;
    engine::RecordingDescription recording;  // buffer: into cells
    std::vector<std::string> settings;       // "name=value"
  };
  std::deque<KeptRun> kept;                  // oldest first
  std::optional<KeptRun> comparison;         // the simulation a unit recording is compared with
  std::vector<std::string> shownSettings;    // of the recording on show
  bool live = false;                         // the recording on show is still filling
  int liveCostMs = 0;                        // the last live repaint's cost
  // Drag state of the canvas.
  enum class Drag { none, pending, pan, axis };
  Drag drag = Drag::none;
  QPoint pressAt;
  QPoint dragAt;
  int dragStrip = -1;
  double pressStart = 0.0;
};

}  // namespace orvex::ui
