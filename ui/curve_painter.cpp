#include "ui/curve_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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
constexpr int kEnvelopeFrom = 8;        // records per pixel column from which the envelope is drawn

QString qs(const std::string& text) { return QString::fromStdString(text); }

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
  const double scaled = (value - range.lower) * (height - 1) / (range.upper - range.lower) + 1.0;
  return height - static_cast<int>(std::clamp(scaled, -1.0e6, 1.0e6));
}

int columnOf(const std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

}  // namespace

CurveStyle standardCurveStyle() {
  CurveStyle style;
  style.nameFont = fontWithStandIns({"Arial", "Liberation Sans", "DejaVu Sans", "Noto Sans CJK JP"}, 10, true);
  style.scaleFont = fontWithStandIns({"ＭＳ Ｐ明朝", "Noto Serif CJK JP", "DejaVu Serif", "Noto Sans CJK JP"}, 9, false);
  return style;
}

QColor signalColour(int position) {
  static const std::array<QRgb, 9> kColours = {0x0000FF, 0xFF0000, 0xFFFF00, 0x008000, 0xFF00FF,
                                               0x00FF00, 0x00FFFF, 0xC0C0C0, 0x000000};
  if (position < 0 || position >= static_cast<int>(kColours.size())) return QColor(0, 0, 0);
  return QColor(kColours[static_cast<std::size_t>(position)]);
}

int nameColumnWidth(const QFont& nameFont, const std::vector<std::string>& names) {
  const QFontMetrics metrics(nameFont);
  int widest = 0;
  for (const std::string& name : names) widest = std::max(widest, metrics.horizontalAdvance(qs(name)));
  return widest;
}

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

void CurvePainter::paintTicks(QPainter& painter, const StripBoxes& box, int nameWidth, const CurveView& view) const {
  const ViewSpan& span = view.span();
  const QRect& plot = box.plot;
  const QFontMetrics metrics(style.scaleFont);
  painter.setFont(style.scaleFont);
  painter.setPen(style.text);
  int lastLabelX = 0;      // tick of the last label
  int lastLabelRight = 0;  // where its text ends
  const int ticks = std::max(span.tickCount, 1);
  for (int q = 0; q <= ticks; ++q) {
    const int x = static_cast<int>(static_cast<int64_t>(q) * plot.width() / ticks);
    const int px = plot.left() + std::min(x, plot.width() - 1);
    painter.drawLine(px, plot.top(), px, plot.top() + kTickMark - 1);
    painter.drawLine(px, plot.bottom() - kTickMark + 1, px, plot.bottom());
    const QString label = qs(engine::generalNumber(span.start + q * span.tickStep, 4));
    const int labelX = box.frame.left() + x + nameWidth + kTickLabelShift;
    // Labels at least 60 pixels apart, and never over the previous one.
    if (q != 0 && (x - lastLabelX <= kTickLabelSpacing || labelX < lastLabelRight)) continue;
    // Digits sit on the baseline: it goes near the frame's bottom so that
    // fonts with a deep line height still fit under the plot.
    painter.drawText(labelX, std::min(plot.bottom() + 2 + metrics.ascent(), box.frame.bottom() - 2), label);
    lastLabelX = x;
    lastLabelRight = labelX + metrics.horizontalAdvance(label) + 4;
  }
}

void CurvePainter::paintBounds(QPainter& painter, const StripBoxes& box, const AxisRange& range) const {
  const QRect& plot = box.plot;
  const QFontMetrics metrics(style.scaleFont);
  painter.setFont(style.scaleFont);
  painter.setPen(style.text);
  const int right = plot.left() - 3;
  // A bound rounded from the negative side may be -0; it reads as 0.
  const QString upper = qs(engine::generalNumber(range.upper == 0.0 ? 0.0 : range.upper, 3));
  const QString lower = qs(engine::generalNumber(range.lower == 0.0 ? 0.0 : range.lower, 3));
  painter.drawText(right - metrics.horizontalAdvance(upper), plot.top() + metrics.ascent(), upper);
  painter.drawText(right - metrics.horizontalAdvance(lower), plot.bottom() - metrics.descent(), lower);
  if (range.lower < 0.0 && range.upper > 0.0) {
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

void CurvePainter::paintCurve(QPainter& painter, const StripBoxes& box, const engine::RecordingDescription& recording,
                              int column, const AxisRange& range, const ViewSpan& span) const {
  const int first = std::max(span.first, 0);
  const int64_t n = static_cast<int64_t>(span.endIndex) - first;  // records across the plot
  const int last = std::min(span.endIndex, recording.available);  // one past the last record on show
  if (n <= 0 || last <= first || recording.buffer == nullptr) return;
  const int pw = box.plot.width();
  const int ph = box.plot.height();
  const auto stride = static_cast<std::size_t>(recording.columns);
  const float* cells = recording.buffer + static_cast<std::size_t>(column);
  auto valueAt = [&](int r) { return cells[static_cast<std::size_t>(r) * stride]; };

  painter.save();
  painter.translate(box.plot.topLeft());
  painter.setClipRect(QRect(0, 0, pw, ph));
  QPolygon line;
  auto flush = [&] {
    if (line.size() == 1) painter.drawPoint(line.front());
    if (line.size() > 1) painter.drawPolyline(line);
    line.clear();
  };

  if (n < static_cast<int64_t>(kEnvelopeFrom) * pw) {
    // Few records per column: through every record, and on to the first
    // record past the view (where there is one) so that the curve reaches
    // the plot's right edge instead of stopping a record short of it.
    const int through = std::min(span.endIndex + 1, recording.available);
    line.reserve(static_cast<int>(through - first));
    for (int r = first; r < through; ++r) {
      const float v = valueAt(r);
      if (!std::isfinite(v)) {
        flush();
        continue;
      }
      const int x = static_cast<int>((r - first) * static_cast<int64_t>(pw) / n);
      line.append(QPoint(x, plotY(v, range, ph)));
    }
  } else {
    // Many records per column: where the curve enters, its lowest and
    // highest point, and where it leaves, for each column.
    line.reserve(4 * pw);
    for (int x = 0; x < pw; ++x) {
      const int from = first + static_cast<int>((x * n + pw - 1) / pw);
      const int to = std::min(first + static_cast<int>(((x + 1) * n + pw - 1) / pw), last);
      if (from >= to) break;
      float lo = valueAt(from);
      float hi = lo;
      bool finite = std::isfinite(lo);
      for (int r = from + 1; r < to; ++r) {
        const float v = valueAt(r);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
        finite = finite && std::isfinite(v);
      }
      if (!finite) {
        // Leave the gap the undefined values make.
        flush();
        continue;
      }
      line.append(QPoint(x, plotY(valueAt(from), range, ph)));
      line.append(QPoint(x, plotY(lo, range, ph)));
      line.append(QPoint(x, plotY(hi, range, ph)));
      line.append(QPoint(x, plotY(valueAt(to - 1), range, ph)));
    }
  }
  flush();
  painter.restore();
}

PaintResult CurvePainter::paint(QPainter& painter, QSize area, const std::vector<StripBoxes>& boxes,
                                const CurveScene& scene, const CurveView& view) const {
  PaintResult result;
  painter.fillRect(QRect(QPoint(0, 0), area), style.frame);
  if (boxes.size() != scene.graphs.size()) return result;
  const engine::RecordingDescription& recording = scene.recording;
  const ViewSpan& span = view.span();
  const int nameWidth = nameColumnWidth(style.nameFont, recording.names);
  const bool hasRecords = span.endIndex != span.first;

  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const StripBoxes& box = boxes[k];
    const std::vector<std::string>& graph = scene.graphs[k];
    painter.fillRect(box.frame, style.frame);
    painter.setPen(style.frame.darker(130));
    painter.drawRect(box.frame.adjusted(0, 0, -1, -1));
    painter.fillRect(box.plot, style.background);
    if (!hasRecords) continue;

    std::vector<int> columns;
    for (const std::string& name : graph) {
      const int column = columnOf(recording.names, name);
      if (column < 0 || column >= recording.columns - 1) {
        std::string addresses;
        for (const int address : scene.addresses) addresses += std::to_string(address) + " ";
        result.status = "変数 " + name + " の選択と記録" + addresses + "のと間に矛盾があります";
        return result;
      }
      columns.push_back(column);
    }

    paintTicks(painter, box, nameWidth, view);
    const AxisRange range = verticalRange(recording, columns, span.first, span.endIndex);
    if (range.forced && result.status.empty()) result.status = std::to_string(k) + "番目のグラフをスケーリングできません";
    paintBounds(painter, box, range);

    painter.setFont(style.nameFont);
    const QFontMetrics metrics(style.nameFont);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const QColor colour = signalColour(static_cast<int>(i));
      painter.setClipRect(box.frame);
      painter.setPen(colour);
      painter.drawText(box.frame.left() + kNameLeft,
                       box.frame.top() + kNameTop + kNameStep * static_cast<int>(i) + metrics.ascent(),
                       qs(graph[i]));
      painter.setClipping(false);
      paintCurve(painter, box, recording, columns[i], range, span);
    }
    result.ranges.push_back(range);
    result.columns.push_back(std::move(columns));
    result.drawn = true;
  }
  return result;
}

QImage renderFullView(const CurveScene& scene, QSize size, const CurveStyle& style) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(style.frame);
  const CurvePainter painter(style);
  const std::vector<StripBoxes> boxes = painter.layout(size, scene);
  CurveView view;
  view.reset(scene.recording.recordTime, scene.recording.recordLength);
  if (!boxes.empty()) view.setPlotWidth(boxes.front().plot.width());
  QPainter on(&image);
  painter.paint(on, size, boxes, scene, view);
  return image;
}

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

QSize defaultPictureSize(int graphs) {
  constexpr int kWidth = 1024;
  constexpr int kStripHeight = 200;
  return QSize(kWidth, std::clamp(graphs, 1, 10) * kStripHeight);
}

}  // namespace orvex::ui
