// CurvePainter draws recorded signals against time, one strip per graph,
// with a QPainter it is given: on the curve window's canvas and, for
// orvexs-cli --png, into an image. It needs Qt GUI only (no widgets).
//
// A strip is a frame box with the graph's signal names down its left side
// and, inside it, the plot box: background colour, time ticks and labels,
// the vertical bounds, a zero line, and one curve per signal in the colour
// of its place in the graph. Where many records fall on one pixel column
// the curve becomes a min/max envelope per column, so a recording of a
// million rows draws as fast as a short one and hides no peak.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "analysis/spectrum.h"
#include "engine/record_buffer.h"
#include "ui/curve_export.h"
#include "ui/curve_scale.h"
#include "ui/curve_view.h"

class QPaintDevice;
class QPainter;

namespace orvex::ui {

struct CurveStyle {
  QColor background{0xA0, 0xA0, 0xA0};  // plot boxes: the colour dialog's colour
  QColor frame{0xF0, 0xF0, 0xF0};       // frame boxes: the colour of buttons
  QColor text{0, 0, 0};                 // ticks, labels, zero line
  QFont nameFont;                       // signal names: Arial 10 bold
  QFont scaleFont;                      // tick and bound labels: ＭＳ Ｐ明朝 9
  QColor grid{0x80, 0x80, 0x80};        // grid lines, when a graph has them
};

// The design fonts (with installed stand-ins) and colours.
CurveStyle standardCurveStyle();

// Curve colour of the signal at this place within its graph: blue, red,
// yellow, green, fuchsia, lime, aqua, silver, then black for all others.
QColor signalColour(int position);

// How one graph draws beyond the defaults.
struct GraphSettings {
  std::optional<AxisRange> fixedRange;  // vertical bounds set by the user (dB in a spectrum); automatic when empty
  bool grid = false;                    // lines at the tick positions
  bool spectrum = false;                // the magnitude spectrum of the records on show instead of the curves

  bool operator==(const GraphSettings&) const = default;
};

// An earlier run drawn dimmed under the present one: its signals appear in
// the graphs that show signals of the same names.
struct CurveOverlay {
  engine::RecordingDescription recording;
  std::string label;  // for the legend: what was different in that run
};

// What to draw: a recording and the graphs of signal names.
struct CurveScene {
  engine::RecordingDescription recording;
  std::vector<std::vector<std::string>> graphs;
  std::vector<int> addresses;             // data addresses of the recorded signals, for the mismatch message
  std::vector<GraphSettings> settings;    // per graph; graphs past its end have the defaults
  std::vector<CurveOverlay> overlays;     // earlier runs, oldest first

  const GraphSettings& settingsOf(std::size_t graph) const;
};

struct StripBoxes {
  QRect frame;
  QRect plot;
};

// Width of the name column: the widest recorded signal name.
int nameColumnWidth(const QFont& nameFont, const std::vector<std::string>& names);

// Frame and plot box of each of `graphs` strips filling an area of the
// given size from its top left corner.
std::vector<StripBoxes> stripLayout(QSize area, int graphs, int nameWidth);

struct PaintResult {
  std::vector<AxisRange> ranges;         // per graph drawn (dB for a spectrum)
  std::vector<std::vector<int>> columns; // per graph drawn: the record column of each signal
  // Per graph drawn: the spectrum of each signal, or none for a graph of curves.
  std::vector<std::vector<analysis::Spectrum>> spectra;
  std::string status;                    // a scaling or selection problem, for the status text
  bool drawn = false;                    // curves were drawn (the view holds records)
};

class CurvePainter {
 public:
  explicit CurvePainter(CurveStyle style) : style(std::move(style)) {}

  // The strips for an area, as paint() wants them.
  std::vector<StripBoxes> layout(QSize area, const CurveScene& scene) const;

  // Draws every strip. REQUIRES: boxes from layout() for this scene, and the
  // view's plot width set to the plot boxes' width.
  PaintResult paint(QPainter& painter, QSize area, const std::vector<StripBoxes>& boxes, const CurveScene& scene,
                    const CurveView& view) const;

  const CurveStyle& curveStyle() const { return style; }

 private:
  struct AxisTick {
    int x;          // plot column
    QString label;
  };
  void paintTickMarks(QPainter& painter, const StripBoxes& box, int nameWidth, const std::vector<AxisTick>& ticks) const;
  void paintTicks(QPainter& painter, const StripBoxes& box, int nameWidth, const CurveView& view) const;
  void paintBounds(QPainter& painter, const StripBoxes& box, const AxisRange& range, const char* unit = "") const;
  void paintCurve(QPainter& painter, const StripBoxes& box, const engine::RecordingDescription& recording,
                  int column, const AxisRange& range, const ViewSpan& span) const;
  void paintNames(QPainter& painter, const StripBoxes& box, const std::vector<std::string>& names) const;
  // Grid lines at the given plot columns and at the value ticks, with a
  // label left of the plot for each value tick that finds room.
  void paintGrid(QPainter& painter, const StripBoxes& box, const std::vector<int>& columns, const AxisRange& range,
                 const char* unit) const;
  void paintOverlays(QPainter& painter, const StripBoxes& box, const CurveScene& scene,
                     const std::vector<std::string>& graph, const AxisRange& range, const ViewSpan& span) const;
  // A graph in spectrum view: frequency ticks, level bounds, one trace per signal.
  void paintSpectrumStrip(QPainter& painter, const StripBoxes& box, int nameWidth, const CurveScene& scene,
                          std::size_t graph, const std::vector<int>& columns, const ViewSpan& span,
                          PaintResult& result) const;

  CurveStyle style;
};

// The time ticks of a view, left to right: plot column and time.
struct TimeTick {
  int x;
  double time;  // s
};
std::vector<TimeTick> timeTicks(const ViewSpan& span, int plotWidth);
std::vector<int> timeTickColumns(const ViewSpan& span, int plotWidth);

// The frequency under plot column x of a spectrum drawn across `width` columns.
double spectrumFrequencyAt(const analysis::Spectrum& spectrum, int x, int width);

// Mid-tone of the curves of an earlier run: the signal colour washed
// towards the background.
QColor overlayColour(const QColor& signal, const QColor& background, int age);

// The whole recording as the curve window's full view shows it, in an image
// of the given size (the picture export of orvexs-cli).
QImage renderFullView(const CurveScene& scene, QSize size, const CurveStyle& style);
// The same drawn on any paint device (an SVG generator).
void renderFullView(QPaintDevice& device, const CurveScene& scene, QSize size, const CurveStyle& style);

// Draws the scene at the view's times into a PNG or SVG file of the given
// size (replaced whole). Returns "" on success, else what went wrong.
std::string writeScenePicture(const CurveScene& scene, const CurveView& view, QSize size, const CurveStyle& style,
                              const std::string& path, PictureFormat format);

// The graphs a picture of a recording shows: each graph keeps its recorded
// signals, graphs left empty go, and recorded signals that no graph holds
// get one more graph at the end.
std::vector<std::vector<std::string>> graphsForRecording(const std::vector<std::vector<std::string>>& graphs,
                                                         const std::vector<std::string>& recorded);

// A picture size for this many strips when none is asked for.
QSize defaultPictureSize(int graphs);

}  // namespace orvex::ui
