/*
 * Lays out and paints the strips of the curve window: each graph gets a frame with a name column,
 * a plot box and a band for tick labels below it. paint is the entry point; it takes boxes from
 * layout, resolves each signal name to a buffer column, then for each strip draws either a
 * magnitude spectrum or the time curves with bounds, an optional grid, earlier runs and names.
 * traceSeries turns a series into a polyline or a per-column envelope and plotY maps values to
 * rows; both serve time curves and spectra alike. PaintResult collects, for each drawn strip, the
 * range, spectra and columns, plus a status text when a name is missing or a strip cannot be
 * scaled.
 */
#include "ui/curve_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/i18n.h"
#include "engine/number_text.h"

namespace orvex::ui {

namespace {

// Strip geometry, in pixels.
constexpr int kStripGap = 2;       // between strips and around them
constexpr int kNameGap = 36;       // name column to plot box
constexpr int kRightMargin = 24;   // plot box to the frame's right edge
constexpr int kPlotTop = 4;        // frame top to plot top
constexpr int kBelowPlot = 18;     // frame height minus plot height: room for tick labels
constexpr int kTickMark = 3;
constexpr int kTickLabelShift = 33;  // from the frame's left edge plus the name column
constexpr int kTickLabelSpacing = 60;
constexpr int kNameLeft = 5;
constexpr int kNameTop = 16;
constexpr int kNameStep = 16;
constexpr int kZeroLineClearance = 20;  // the zero line keeps this far from the plot's edges
constexpr int kZeroLabelClearance = 16;
// Example: a plot 600 wide draws every record while fewer than 4800 are in view, and the
// per-column envelope from 4800 on.
constexpr int kEnvelopeFrom = 8;        // records per pixel column from which the envelope is drawn
constexpr int kGridRowSpacing = 25;     // pixels per horizontal grid line, at least about
constexpr int kFrequencyTickSpacing = 80;  // pixels per frequency tick, about
constexpr int kLegendStep = 14;         // pixels between legend lines

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Several families are set so that Qt falls back to the next one when a family is not installed.
QFont fontWithStandIns(const QStringList& families, int points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// The y of a value in a plot of the given height, bottom row for the lower
// bound, top row for the upper.
int plotY(double value, const AxisRange& range, int height) {
  // Example: range 0..10 in a plot 101 high: 0 gives scaled 1 and row 100, the bottom; 10 gives
  // scaled 101 and row 0, the top. The clamp keeps the int conversion defined for huge ratios,
  // such as values far outside the range.
  const double scaled = (value - range.lower) * (height - 1) / (range.upper - range.lower) + 1.0;
  return height - static_cast<int>(std::clamp(scaled, -1.0e6, 1.0e6));
}

// -1 when the name is absent; with duplicate names the first column wins.
int columnOf(const std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// The rows of an earlier run that fall in the view: its rows at their own
// times, whatever its length and step.
ViewSpan overlaySpan(const engine::RecordingDescription& earlier, const ViewSpan& span) {
  // Example: an earlier run of 2 s with 1000 records has 500 per second, so a view of 0.5..1.0 s
  // reads its rows 250..500. Without a positive time and length the current span's rows are kept
  // unchanged.
  ViewSpan own = span;
  if (earlier.recordTime > 0.0f && earlier.recordLength > 0) {
    const double perSecond = earlier.recordLength / static_cast<double>(earlier.recordTime);
    own.first = static_cast<int>(std::trunc(span.start * perSecond));
    own.endIndex = static_cast<int>(std::trunc(span.end * perSecond));
  }
  return own;
}

// The columns of an earlier run that hold signals of the graph.
std::vector<int> overlayColumns(const engine::RecordingDescription& earlier, const std::vector<std::string>& graph) {
  std::vector<int> columns;
  for (const std::string& name : graph) {
    const int column = columnOf(earlier.names, name);
    // The same column bound paint applies to the current recording, so an earlier run's signals
    // are read from the same columns a current one could be.
    if (column >= 0 && column < earlier.columns - 1) columns.push_back(column);
  }
  return columns;
}

// The polyline of a series of n points spread evenly across the plot (point
// i at x = i x width / n): through every point while there are few per
// column, else the entry, lowest, highest and exit point of each column, so
// no peak is lost however long the series. `available` points exist of the
// n, and the first form joins the first `through` of them (one past the
// view where a curve goes on). Values that are not finite leave a gap.
template <typename ValueAt, typename YOf>
void traceSeries(QPainter& painter, const QRect& plot, int64_t n, int64_t available, int64_t through,
                 ValueAt valueAt, YOf yOf) {
  // The painter is translated to the plot's corner and clipped to it, so points are in plot pixels
  // and anything outside, such as the point one past the view, is cut at the edge; save and
  // restore undo both.
  const int pw = plot.width();
  const int ph = plot.height();
  painter.save();
  painter.translate(plot.topLeft());
  painter.setClipRect(QRect(0, 0, pw, ph));
  QPolygon line;
  auto flush = [&] {
    // A lone point between two gaps is drawn as a dot so an isolated finite value still shows.
    if (line.size() == 1) painter.drawPoint(line.front());
    if (line.size() > 1) painter.drawPolyline(line);
    line.clear();
  };
  // Example: plot 500 wide and n 3000, below 4000, so every point is joined; point i sits at x = i
  // * 500 / 3000, six points per column.
  if (n < static_cast<int64_t>(kEnvelopeFrom) * pw) {
    line.reserve(static_cast<int>(through));
    // through may be n + 1; that last point lands at x equal to the width and is clipped, which
    // carries the line to the right edge.
    for (int64_t i = 0; i < through; ++i) {
      const double v = valueAt(i);
      if (!std::isfinite(v)) {
        flush();
        continue;
      }
      line.append(QPoint(static_cast<int>(i * pw / n), yOf(v)));
    }
  } else {
    line.reserve(4 * pw);
    for (int x = 0; x < pw; ++x) {
      // Column x takes the points from ceil(x * n / pw) up to ceil((x + 1) * n / pw). Example: n
      // 5000 and pw 500: column 0 holds points 0..9, column 1 points 10..19.
      const int64_t from = (x * n + pw - 1) / pw;
      // Cut at available, so the first column past the recorded points stops the loop; unlike the
      // joining form, the envelope does not reach one past the view.
      const int64_t to = std::min(((x + 1) * n + pw - 1) / pw, available);
      if (from >= to) break;
      double lo = valueAt(from);
      double hi = lo;
      bool finite = std::isfinite(lo);
      for (int64_t i = from + 1; i < to; ++i) {
        const double v = valueAt(i);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
        finite = finite && std::isfinite(v);
      }
      // A single undefined value blanks the whole column, since lo and hi are no longer
      // meaningful.
      if (!finite) {
        // Leave the gap the undefined values make.
        flush();
        continue;
      }
      // Entry, lowest, highest, exit in that order, so each column's exit joins the next column's
      // entry in one polyline.
      line.append(QPoint(x, yOf(valueAt(from))));
      line.append(QPoint(x, yOf(lo)));
      line.append(QPoint(x, yOf(hi)));
      line.append(QPoint(x, yOf(valueAt(to - 1))));
    }
  }
  flush();
  painter.restore();
}

}  // namespace

// Two font stacks: bold 10 point for signal names and 9 point for scale labels, each with
// fallbacks for systems that lack the first family.
CurveStyle standardCurveStyle() {
  CurveStyle style;
  style.nameFont = fontWithStandIns({"Arial", "Liberation Sans", "DejaVu Sans", "Noto Sans CJK JP"}, 10, true);
  style.scaleFont = fontWithStandIns({"ＭＳ Ｐ明朝", "Noto Serif CJK JP", "DejaVu Serif", "Noto Sans CJK JP"}, 9, false);
  return style;
}

// Colours go by a signal's position in its graph, so the first signal of every strip shares one
// colour; positions outside the table draw black.
QColor signalColour(int position) {
  static const std::array<QRgb, 9> kColours = {0x0000FF, 0xFF0000, 0xFFFF00, 0x008000, 0xFF00FF,
                                               0x00FF00, 0x00FFFF, 0xC0C0C0, 0x000000};
  if (position < 0 || position >= static_cast<int>(kColours.size())) return QColor(0, 0, 0);
  return QColor(kColours[static_cast<std::size_t>(position)]);
}

// Measured over every recorded name, not only one strip's, so all strips get the same name column
// and their plot boxes line up.
int nameColumnWidth(const QFont& nameFont, const std::vector<std::string>& names) {
  const QFontMetrics metrics(nameFont);
  int widest = 0;
  for (const std::string& name : names) widest = std::max(widest, metrics.horizontalAdvance(qs(name)));
  return widest;
}

// Example: area 1024x400 and 2 graphs: h 198, w 1020; strips start at y 2 and 202. With names 50
// wide the plot starts at x 88, is 1020 - 86 - 24 = 910 wide and 180 high. Sizes are kept at least
// 1 so a tiny area still gives valid rectangles.
std::vector<StripBoxes> stripLayout(QSize area, int graphs, int nameWidth) {
  std::vector<StripBoxes> boxes;
  if (graphs <= 0) return boxes;
  const int h = area.height() / graphs - kStripGap;
  const int w = area.width() - 2 * kStripGap;
  for (int k = 0; k < graphs; ++k) {
    StripBoxes box;
    box.frame = QRect(kStripGap, k * (h + kStripGap) + kStripGap, std::max(w, 1), std::max(h, 1));
    box.plot = QRect(box.frame.left() + nameWidth + kNameGap, box.frame.top() + kPlotTop,
                     std::max(w - (nameWidth + kNameGap) - kRightMargin, 1), std::max(h - kBelowPlot, 1));
    boxes.push_back(box);
  }
  return boxes;
}

std::vector<StripBoxes> CurvePainter::layout(QSize area, const CurveScene& scene) const {
  return stripLayout(area, static_cast<int>(scene.graphs.size()),
                     nameColumnWidth(style.nameFont, scene.recording.names));
}

// Two modes: free ticks at round multiples of the step placed by their time, or a fixed count
// spread evenly. Example of free ticks: view 0.15..1.0 s, step 0.25: k starts at ceil(0.6) = 1,
// giving 0.25, 0.5, 0.75 and 1.0. The tiny slack keeps a tick that lies on an edge despite
// rounding; a k near 0 gives exactly 0; the loop stops after 1001 ticks.
std::vector<TimeTick> timeTicks(const ViewSpan& span, int plotWidth) {
  std::vector<TimeTick> ticks;
  if (span.freeTicks) {
    // Round times inside the view, placed by their time.
    const double width = span.end - span.start;
    if (!(width > 0.0) || !(span.tickStep > 0.0)) return ticks;
    const double slack = span.tickStep * 1e-6;
    for (double k = std::ceil((span.start - slack) / span.tickStep); k * span.tickStep <= span.end + slack; k += 1.0) {
      const double time = std::fabs(k) < 0.5 ? 0.0 : k * span.tickStep;
      ticks.push_back({static_cast<int>(std::lround((time - span.start) * plotWidth / width)), time});
      if (ticks.size() > 1000) break;
    }
    return ticks;
  }
  // Fixed mode: count + 1 ticks at x = q * plotWidth / count, from the left edge to the right,
  // with times start + q * step; a count below 1 counts as 1.
  const int count = std::max(span.tickCount, 1);
  for (int q = 0; q <= count; ++q) {
    ticks.push_back({static_cast<int>(static_cast<int64_t>(q) * plotWidth / count), span.start + q * span.tickStep});
  }
  return ticks;
}

// The grid takes its columns from the same ticks so its lines fall on the tick marks.
std::vector<int> timeTickColumns(const ViewSpan& span, int plotWidth) {
  std::vector<int> columns;
  for (const TimeTick& tick : timeTicks(span, plotWidth)) columns.push_back(tick.x);
  return columns;
}

// Each tick gets a short mark at the plot's top and bottom edges; x is held to the last column so
// a tick at the right edge stays inside the plot.
void CurvePainter::paintTickMarks(QPainter& painter, const StripBoxes& box, int nameWidth,
                                  const std::vector<AxisTick>& ticks) const {
  const QRect& plot = box.plot;
  const QFontMetrics metrics(style.scaleFont);
  painter.setFont(style.scaleFont);
  painter.setPen(style.text);
  int lastLabelX = 0;      // tick of the last label
  int lastLabelRight = 0;  // where its text ends
  bool first = true;
  for (const AxisTick& tick : ticks) {
    const int x = tick.x;
    const int px = plot.left() + std::min(x, plot.width() - 1);
    painter.drawLine(px, plot.top(), px, plot.top() + kTickMark - 1);
    painter.drawLine(px, plot.bottom() - kTickMark + 1, px, plot.bottom());
    const int labelX = box.frame.left() + x + nameWidth + kTickLabelShift;
    // Labels at least 60 pixels apart, and never over the previous one.
    if (!first && (x - lastLabelX <= kTickLabelSpacing || labelX < lastLabelRight)) continue;
    first = false;
    // Digits sit on the baseline: it goes near the frame's bottom so that
    // fonts with a deep line height still fit under the plot.
    painter.drawText(labelX, std::min(plot.bottom() + 2 + metrics.ascent(), box.frame.bottom() - 2), tick.label);
    lastLabelX = x;
    lastLabelRight = labelX + metrics.horizontalAdvance(tick.label) + 4;
  }
}

// Time labels are formatted with the tick step so neighbouring labels show the digits that tell
// them apart.
void CurvePainter::paintTicks(QPainter& painter, const StripBoxes& box, int nameWidth, const CurveView& view) const {
  const ViewSpan& span = view.span();
  std::vector<AxisTick> ticks;
  for (const TimeTick& tick : timeTicks(span, box.plot.width())) {
    // Long runs read "20000", not "2e+04"; decimals as the tick step needs.
    ticks.push_back({tick.x, qs(engine::axisTimeText(tick.time, span.tickStep))});
  }
  paintTickMarks(painter, box, nameWidth, ticks);
}

// The bounds are right-aligned 3 pixels left of the plot, the upper at its top and the lower at
// its bottom; unit defaults to none for time strips and is "dB" for spectra.
void CurvePainter::paintBounds(QPainter& painter, const StripBoxes& box, const AxisRange& range, const char* unit) const {
  const QRect& plot = box.plot;
  const QFontMetrics metrics(style.scaleFont);
  painter.setFont(style.scaleFont);
  painter.setPen(style.text);
  const int right = plot.left() - 3;
  // A bound rounded from the negative side may be -0; it reads as 0.
  const QString upper = qs(engine::generalNumber(range.upper == 0.0 ? 0.0 : range.upper, 3) + unit);
  const QString lower = qs(engine::generalNumber(range.lower == 0.0 ? 0.0 : range.lower, 3) + unit);
  painter.drawText(right - metrics.horizontalAdvance(upper), plot.top() + metrics.ascent(), upper);
  painter.drawText(right - metrics.horizontalAdvance(lower), plot.bottom() - metrics.descent(), lower);
  if (range.lower < 0.0 && range.upper > 0.0) {
    // Example: range -10..10 in a plot 101 high: scaled 51, y 50 and 50 rows from the bottom, so
    // both the dotted line and its "0" are drawn. Near either edge the line is left out so it does
    // not crowd the bounds.
    const int y = plotY(0.0, range, plot.height());
    const int fromBottom = plot.height() - 1 - y;
    if (y > kZeroLineClearance && fromBottom > kZeroLineClearance) {
      painter.setPen(QPen(style.text, 1, Qt::DotLine));
      painter.drawLine(plot.left(), plot.top() + y, plot.right(), plot.top() + y);
      painter.setPen(style.text);
    }
    if (y > kZeroLabelClearance && fromBottom > kZeroLabelClearance) {
      const QString zero = QStringLiteral("0");
      painter.drawText(right - metrics.horizontalAdvance(zero), plot.top() + y + metrics.ascent() / 2, zero);
    }
  }
}

// Vertical lines sit on the tick columns; horizontal lines come from valueTicks with about one row
// per 25 pixels, and at least one.
void CurvePainter::paintGrid(QPainter& painter, const StripBoxes& box, const std::vector<int>& columns,
                             const AxisRange& range, const char* unit) const {
  const QRect& plot = box.plot;
  const QFontMetrics metrics(style.scaleFont);
  painter.save();
  painter.setPen(QPen(style.grid, 1, Qt::DotLine));
  for (const int x : columns) {
    if (x <= 0 || x >= plot.width() - 1) continue;  // the plot's edges are lines already
    painter.drawLine(plot.left() + x, plot.top(), plot.left() + x, plot.bottom());
  }
  const int rows = std::max(plot.height() / kGridRowSpacing, 1);
  const std::vector<double> values = valueTicks(range, rows);
  // Labels keep clear of the bounds written at the top and bottom, and of
  // each other.
  const int room = metrics.ascent() + 2;  // digits need no more than their ascent
  int lastLabelY = plot.top() + room;
  const int lowestLabelY = plot.bottom() - room;
  painter.setFont(style.scaleFont);
  // Values are visited from last to first. A label needs room below the previous one, starting
  // from a point room below the plot top, so the first label keeps two rooms clear of the upper
  // bound; labels past lowestLabelY would meet the lower bound and are left out.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    const int y = plot.top() + plotY(*it, range, plot.height());
    // The pen is set again for each line because drawing a label switches it to the text colour.
    painter.setPen(QPen(style.grid, 1, Qt::DotLine));
    painter.drawLine(plot.left(), y, plot.right(), y);
    if (y - lastLabelY < room || y > lowestLabelY) continue;
    const QString label = qs(engine::generalNumber(*it, 4) + unit);
    painter.setPen(style.text);
    painter.drawText(plot.left() - 3 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2, label);
    lastLabelY = y;
  }
  painter.restore();
}

// Names stack 16 pixels apart in the name column, each in its curve's colour; the clip keeps a
// long list inside its own frame.
void CurvePainter::paintNames(QPainter& painter, const StripBoxes& box, const std::vector<std::string>& names) const {
  painter.save();
  painter.setFont(style.nameFont);
  painter.setClipRect(box.frame);
  const QFontMetrics metrics(style.nameFont);
  for (std::size_t i = 0; i < names.size(); ++i) {
    painter.setPen(signalColour(static_cast<int>(i)));
    painter.drawText(box.frame.left() + kNameLeft,
                     box.frame.top() + kNameTop + kNameStep * static_cast<int>(i) + metrics.ascent(), qs(names[i]));
  }
  painter.restore();
}

// Records before 0 are never read. n counts from the first read record to the view's end index, so
// x follows the view even when the recording stops early. Example: view 100..600, 300 records
// available past 100: n 500 and points 0..299, so the curve ends 60 % of the way across.
void CurvePainter::paintCurve(QPainter& painter, const StripBoxes& box, const engine::RecordingDescription& recording,
                              int column, const AxisRange& range, const ViewSpan& span) const {
  const int first = std::max(span.first, 0);
  const int64_t n = static_cast<int64_t>(span.endIndex) - first;  // records across the plot
  const int last = std::min(span.endIndex, recording.available);  // one past the last record on show
  if (n <= 0 || last <= first || recording.buffer == nullptr) return;
  const auto stride = static_cast<std::size_t>(recording.columns);
  // The buffer is row-major: record r's value of column c is at r * columns + c, so successive
  // records of one signal are a stride apart.
  const float* cells = recording.buffer + static_cast<std::size_t>(first) * stride + static_cast<std::size_t>(column);
  // On to the first record past the view (where there is one) so that the
  // curve reaches the plot's right edge instead of stopping a record short.
  const int through = std::min(span.endIndex + 1, recording.available);
  traceSeries(
      painter, box.plot, n, last - first, through - first,
      [&](int64_t i) { return static_cast<double>(cells[static_cast<std::size_t>(i) * stride]); },
      [&](double v) { return plotY(v, range, box.plot.height()); });
}

// A graph past the end of the settings list gets default settings, so scenes may leave settings
// empty.
const GraphSettings& CurveScene::settingsOf(std::size_t graph) const {
  static const GraphSettings kDefaults;
  return graph < settings.size() ? settings[graph] : kDefaults;
}

// Example: 512 bins of 10 Hz over 256 pixels: x 128 gives 128 * 512 / 256 * 10 = 2560 Hz; a width
// of 0 or less gives 0.
double spectrumFrequencyAt(const analysis::Spectrum& spectrum, int x, int width) {
  if (width <= 0) return 0.0;
  return static_cast<double>(x) * spectrum.bins() / width * spectrum.binWidth;
}

// Example: age 0 keeps 45 %, age 1 37 %, age 3 21 %, and from age 4 the floor of 15 %. A 0 channel
// over a 255 background becomes lround(0.55 * 255) = 140 at age 0.
QColor overlayColour(const QColor& signal, const QColor& background, int age) {
  // Older runs fade further: 45 % of the colour for the latest, less after.
  const double keep = std::max(0.45 - 0.08 * age, 0.15);
  auto mix = [&](int c, int b) { return static_cast<int>(std::lround(c * keep + b * (1.0 - keep))); };
  return QColor(mix(signal.red(), background.red()), mix(signal.green(), background.green()),
                mix(signal.blue(), background.blue()));
}

// The last overlay is age 0 and the strongest; each one before it fades further. Each signal keeps
// its own colour, faded, and is read over the earlier run's own rows for the view. They are drawn
// before the current curves, which then lie on top.
void CurvePainter::paintOverlays(QPainter& painter, const StripBoxes& box, const CurveScene& scene,
                                 const std::vector<std::string>& graph, const AxisRange& range,
                                 const ViewSpan& span) const {
  const int count = static_cast<int>(scene.overlays.size());
  for (int o = 0; o < count; ++o) {
    const engine::RecordingDescription& earlier = scene.overlays[static_cast<std::size_t>(o)].recording;
    for (std::size_t i = 0; i < graph.size(); ++i) {
      const int column = columnOf(earlier.names, graph[i]);
      if (column < 0 || column >= earlier.columns - 1) continue;
      painter.setPen(overlayColour(signalColour(static_cast<int>(i)), style.background, count - 1 - o));
      paintCurve(painter, box, earlier, column, range, overlaySpan(earlier, span));
    }
  }
  if (count == 0) return;
  // The legend: one line per earlier run, at the plot's top right.
  const QFontMetrics metrics(style.scaleFont);
  painter.save();
  painter.setFont(style.scaleFont);
  painter.setClipRect(box.plot);
  // Legend lines go in overlay order from the top, each faded by the same age as its curves.
  for (int o = 0; o < count; ++o) {
    const QString text = qs(scene.overlays[static_cast<std::size_t>(o)].label);
    const int y = box.plot.top() + 2 + metrics.ascent() + o * kLegendStep;
    const int x = box.plot.right() - 4 - metrics.horizontalAdvance(text);
    painter.setPen(overlayColour(style.text, style.background, count - 1 - o));
    painter.drawText(x, y, text);
  }
  painter.restore();
}

// Levels at or below the floor are left out of the automatic range so silent bins do not pull it
// down. The spectrum with the most bins sets the shared frequency axis the others are placed on.
void CurvePainter::paintSpectrumStrip(QPainter& painter, const StripBoxes& box, int nameWidth,
                                      const CurveScene& scene, std::size_t graph, const std::vector<int>& columns,
                                      const ViewSpan& span, PaintResult& result) const {
  const engine::RecordingDescription& recording = scene.recording;
  std::vector<analysis::Spectrum> spectra;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  int bins = 0;
  double binWidth = 0.0;
  for (const int column : columns) {
    spectra.push_back(analysis::magnitudeSpectrum(analysis::recordedSpan(recording, column, span.first, span.endIndex)));
    const analysis::Spectrum& spectrum = spectra.back();
    for (const double level : spectrum.levels) {
      if (level <= analysis::Spectrum::kFloorDb) continue;
      lowest = std::min(lowest, level);
      highest = std::max(highest, level);
    }
    if (spectrum.bins() > bins) {
      bins = spectrum.bins();
      binWidth = spectrum.binWidth;
    }
  }
  const GraphSettings& settings = scene.settingsOf(graph);
  const AxisRange range = settings.fixedRange && validFixedRange(settings.fixedRange->lower, settings.fixedRange->upper)
                              ? *settings.fixedRange
                              : levelRange(lowest, highest);

  // Frequency axis: 0 to the top of the last bin, ticks at round frequencies.
  const QRect& plot = box.plot;
  // The axis runs from 0 to bins times bin width, the top of the last bin.
  const double top = bins * binWidth;
  std::vector<AxisTick> ticks;
  std::vector<int> tickColumns;
  const double step = niceStep(top, std::max(plot.width() / kFrequencyTickSpacing, 1));
  // The small slack keeps a tick that lands on the top frequency; the 1000 cap bounds the loop.
  // Only the first label carries "Hz".
  for (int q = 0; step > 0.0 && q * step <= top * (1.0 + 1e-9) && q < 1000; ++q) {
    const int x = static_cast<int>(std::lround(q * step / top * plot.width()));
    tickColumns.push_back(x);
    ticks.push_back({x, qs(engine::generalNumber(q * step, 4) + (q == 0 ? "Hz" : ""))});
  }
  paintTickMarks(painter, box, nameWidth, ticks);
  if (settings.grid) paintGrid(painter, box, tickColumns, range, "");
  paintBounds(painter, box, range, "dB");
  paintNames(painter, box, scene.graphs[graph]);
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    const analysis::Spectrum& spectrum = spectra[i];
    if (spectrum.levels.empty()) continue;
    painter.setPen(signalColour(static_cast<int>(i)));
    // Each bin stands in the column of its frequency on the shared axis.
    const double scale = binWidth > 0.0 ? spectrum.binWidth / binWidth : 1.0;
    const auto n = static_cast<int64_t>(std::llround(bins / scale));
    traceSeries(
        painter, plot, std::max<int64_t>(n, 1), spectrum.bins(), spectrum.bins(),
        [&](int64_t k) { return spectrum.levels[static_cast<std::size_t>(k)]; },
        [&](double v) { return plotY(v, range, plot.height()); });
  }
  // One range and one spectra list per drawn strip, in strip order, like the entries the time
  // strips add.
  result.ranges.push_back(range);
  result.spectra.push_back(std::move(spectra));
}

// Boxes must match the graphs one to one; otherwise only the background is filled and an empty
// result returned.
PaintResult CurvePainter::paint(QPainter& painter, QSize area, const std::vector<StripBoxes>& boxes,
                                const CurveScene& scene, const CurveView& view) const {
  PaintResult result;
  painter.fillRect(QRect(QPoint(0, 0), area), style.frame);
  if (boxes.size() != scene.graphs.size()) return result;
  const engine::RecordingDescription& recording = scene.recording;
  const ViewSpan& span = view.span();
  const int nameWidth = nameColumnWidth(style.nameFont, recording.names);
  // With no records in view each strip is drawn as an empty frame and plot, and the result stays
  // empty.
  const bool hasRecords = span.endIndex != span.first;

  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const StripBoxes& box = boxes[k];
    const std::vector<std::string>& graph = scene.graphs[k];
    const GraphSettings& settings = scene.settingsOf(k);
    painter.fillRect(box.frame, style.frame);
    painter.setPen(style.frame.darker(130));
    painter.drawRect(box.frame.adjusted(0, 0, -1, -1));
    painter.fillRect(box.plot, style.background);
    if (!hasRecords) continue;

    std::vector<int> columns;
    for (const std::string& name : graph) {
      const int column = columnOf(recording.names, name);
      // A name that is not a readable column stops the whole paint: the status names it and the
      // scene's addresses, and strips below this one are not drawn.
      if (column < 0 || column >= recording.columns - 1) {
        std::string addresses;
        for (const int address : scene.addresses) addresses += std::to_string(address) + " ";
        result.status = base::TrF("変数 {0} の選択と記録{1}のと間に矛盾があります", name, addresses);
        return result;
      }
      columns.push_back(column);
    }

    if (settings.spectrum) {
      paintSpectrumStrip(painter, box, nameWidth, scene, k, columns, span, result);
      result.columns.push_back(std::move(columns));
      result.drawn = true;
      continue;
    }

    paintTicks(painter, box, nameWidth, view);
    AxisRange range;
    // A valid fixed range is used as given; forced is cleared because the range was asked for, not
    // forced by failed scaling.
    if (settings.fixedRange && validFixedRange(settings.fixedRange->lower, settings.fixedRange->upper)) {
      range = *settings.fixedRange;
      range.forced = false;
    } else {
      // The automatic range covers the view's values of every signal in the strip.
      Extremes extremes = columnExtremes(recording, columns, span.first, span.endIndex);
      // Earlier runs stay inside the plot too, so a change can be compared whole.
      for (const CurveOverlay& overlay : scene.overlays) {
        const ViewSpan own = overlaySpan(overlay.recording, span);
        extremes.add(columnExtremes(overlay.recording, overlayColumns(overlay.recording, graph), own.first, own.endIndex));
      }
      range = rangeAround(extremes);
      // Only the first strip that cannot be scaled sets the status; k counts from 0.
      if (range.forced && result.status.empty()) result.status = base::TrF("{0}番目のグラフをスケーリングできません", k);
    }
    // Drawing order sets the stacking: grid, bounds, earlier runs, names, then the current curves
    // on top.
    if (settings.grid) paintGrid(painter, box, timeTickColumns(span, box.plot.width()), range, "");
    paintBounds(painter, box, range);
    paintOverlays(painter, box, scene, graph, range, span);
    paintNames(painter, box, graph);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      painter.setPen(signalColour(static_cast<int>(i)));
      paintCurve(painter, box, recording, columns[i], range, span);
    }
    result.ranges.push_back(range);
    result.spectra.emplace_back();
    result.columns.push_back(std::move(columns));
    result.drawn = true;
  }
  return result;
}

// Same steps as writeScenePicture but on any paint device: a fresh full view, its plot width from
// the first box, and a QPainter that ends when it leaves scope.
void renderFullView(QPaintDevice& device, const CurveScene& scene, QSize size, const CurveStyle& style) {
  const CurvePainter painter(style);
  const std::vector<StripBoxes> boxes = painter.layout(size, scene);
  CurveView view;
  view.reset(scene.recording.recordTime, scene.recording.recordLength);
  if (!boxes.empty()) view.setPlotWidth(boxes.front().plot.width());
  QPainter on(&device);
  painter.paint(on, size, boxes, scene, view);
}

QImage renderFullView(const CurveScene& scene, QSize size, const CurveStyle& style) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(style.frame);
  renderFullView(image, scene, size, style);
  return image;
}

// Example: graphs {x, y, x} and {z}, recorded x, y, w: the first keeps x and y once, the second is
// dropped because z was not recorded, and w forms a last strip. A name listed in two graphs is
// kept in both.
std::vector<std::vector<std::string>> graphsForRecording(const std::vector<std::vector<std::string>>& graphs,
                                                         const std::vector<std::string>& recorded) {
  auto isRecorded = [&](const std::string& name) {
    return std::find(recorded.begin(), recorded.end(), name) != recorded.end();
  };
  std::vector<std::vector<std::string>> shown;
  std::vector<std::string> placed;
  for (const std::vector<std::string>& graph : graphs) {
    std::vector<std::string> kept;
    for (const std::string& name : graph) {
      if (isRecorded(name) && std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(name);
    }
    placed.insert(placed.end(), kept.begin(), kept.end());
    if (!kept.empty()) shown.push_back(std::move(kept));
  }
  std::vector<std::string> rest;
  for (const std::string& name : recorded) {
    if (std::find(placed.begin(), placed.end(), name) == placed.end()) rest.push_back(name);
  }
  if (!rest.empty()) shown.push_back(std::move(rest));
  return shown;
}

// Example: 3 graphs give 1024x600; 0 graphs still give 200 high, and 15 are capped at 10 strips,
// 2000 high.
QSize defaultPictureSize(int graphs) {
  constexpr int kWidth = 1024;
  constexpr int kStripHeight = 200;
  return QSize(kWidth, std::clamp(graphs, 1, 10) * kStripHeight);
}

}  // namespace orvex::ui
