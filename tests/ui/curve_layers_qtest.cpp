// What the curve painter draws beyond the defaults, on known recordings: a
// fixed vertical range with grid lines at the ticks, the spectrum view of a
// sine, earlier runs drawn dimmed and kept inside the range, and pictures of
// the view in PNG and SVG read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ui/curve_painter.h"
#include "ui/curve_readout.h"
#include "tests/ui/test_recording.h"

namespace orvex::ui {
namespace {

using testing::Recording;

struct Drawn {
  QImage image;
  std::vector<StripBoxes> boxes;
  PaintResult result;
  CurveView view;
};

Drawn draw(const CurveScene& scene, QSize size) {
  const CurvePainter painter(standardCurveStyle());
  Drawn drawn;
  drawn.boxes = painter.layout(size, scene);
  drawn.view.reset(scene.recording.recordTime, scene.recording.recordLength);
  drawn.view.setPlotWidth(drawn.boxes.front().plot.width());
  drawn.image = QImage(size, QImage::Format_RGB32);
  QPainter on(&drawn.image);
  drawn.result = painter.paint(on, size, drawn.boxes, scene, drawn.view);
  return drawn;
}

QRgb pixel(const Drawn& drawn, int strip, int x, int y) {
  const QRect& plot = drawn.boxes[static_cast<std::size_t>(strip)].plot;
  return drawn.image.pixel(plot.left() + x, plot.top() + y) & 0xFFFFFF;
}

int rowOf(double value, const AxisRange& range, int height) {
  return height - static_cast<int>((value - range.lower) * (height - 1) / (range.upper - range.lower) + 1);
}

// Pixels of a colour along one row or one column of a plot.
int countInRow(const Drawn& drawn, int strip, int y, QRgb colour) {
  int n = 0;
  for (int x = 0; x < drawn.boxes[static_cast<std::size_t>(strip)].plot.width(); ++x) n += pixel(drawn, strip, x, y) == colour;
  return n;
}
int countInColumn(const Drawn& drawn, int strip, int x, QRgb colour) {
  int n = 0;
  for (int y = 0; y < drawn.boxes[static_cast<std::size_t>(strip)].plot.height(); ++y) n += pixel(drawn, strip, x, y) == colour;
  return n;
}

TEST(CurveLayers, FixedRangeAndGridAtTheTicks) {
  Recording rec({"x"}, 1000, 1.0);
  for (int r = 0; r < 1000; ++r) rec.at(r, 0) = r < 500 ? 0.5f : -0.5f;
  const QRgb grid = standardCurveStyle().grid.rgb() & 0xFFFFFF;

  CurveScene plain{rec.description, {{"x"}, {"x"}}, {1}, {}, {}};
  const Drawn before = draw(plain, QSize(800, 400));
  for (int strip = 0; strip < 2; ++strip) {
    for (int y = 0; y < before.boxes[0].plot.height(); ++y) ASSERT_EQ(countInRow(before, strip, y, grid), 0) << "no grid by default";
  }

  CurveScene scene = plain;
  scene.settings = {GraphSettings{AxisRange{-2.0, 2.0, false}, true, false}};
  const Drawn drawn = draw(scene, QSize(800, 400));
  const int h = drawn.boxes[0].plot.height();
  ASSERT_EQ(drawn.result.ranges.size(), 2u);
  EXPECT_EQ(drawn.result.ranges[0], (AxisRange{-2.0, 2.0, false}));
  EXPECT_EQ(drawn.result.ranges[1], before.result.ranges[1]) << "the second graph keeps its automatic range";
  EXPECT_EQ(pixel(drawn, 0, 100, rowOf(0.5, drawn.result.ranges[0], h)), 0x0000FFu);
  EXPECT_EQ(pixel(drawn, 0, 600, rowOf(-0.5, drawn.result.ranges[0], h)), 0x0000FFu);
  // Horizontal lines at -1, 0 and 1 (a step of 1 for 180 rows), vertical
  // ones at the inner time ticks; the other graph has none.
  EXPECT_GT(countInRow(drawn, 0, rowOf(1.0, drawn.result.ranges[0], h), grid), drawn.boxes[0].plot.width() / 4);
  EXPECT_GT(countInRow(drawn, 0, rowOf(-1.0, drawn.result.ranges[0], h), grid), drawn.boxes[0].plot.width() / 4);
  const std::vector<int> ticks = timeTickColumns(drawn.view.span(), drawn.boxes[0].plot.width());
  ASSERT_GT(ticks.size(), 2u);
  EXPECT_GT(countInColumn(drawn, 0, ticks[1], grid), h / 4);
  EXPECT_EQ(countInColumn(drawn, 1, ticks[1], grid), 0);

  // A range that is no range leaves the graph on its automatic one.
  scene.settings[0].fixedRange = AxisRange{1.0, 1.0, false};
  EXPECT_EQ(draw(scene, QSize(800, 400)).result.ranges[0], before.result.ranges[0]);
}

TEST(CurveLayers, SpectrumViewPeaksAtTheSineFrequency) {
  Recording rec({"s"}, 1000, 1.0);
  for (int r = 0; r < 1000; ++r) rec.at(r, 0) = static_cast<float>(std::sin(2 * std::numbers::pi * 100 * r / 1000.0));
  CurveScene scene{rec.description, {{"s"}, {"s"}}, {1}, {GraphSettings{std::nullopt, false, true}}, {}};
  const Drawn drawn = draw(scene, QSize(900, 400));
  ASSERT_EQ(drawn.result.spectra.size(), 2u);
  ASSERT_EQ(drawn.result.spectra[0].size(), 1u);
  EXPECT_TRUE(drawn.result.spectra[1].empty()) << "the second graph shows curves";
  const analysis::Spectrum& spectrum = drawn.result.spectra[0][0];
  EXPECT_EQ(spectrum.peakBin(), 100);
  // The trace's highest pixel stands over 100 Hz.
  const int width = drawn.boxes[0].plot.width();
  int topY = drawn.boxes[0].plot.height();
  int topX = -1;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < topY; ++y) {
      if (pixel(drawn, 0, x, y) == 0x0000FFu) {
        topY = y;
        topX = x;
        break;
      }
    }
  }
  EXPECT_NEAR(spectrumFrequencyAt(spectrum, topX, width), 100.0, 2 * 501.0 / width);
  EXPECT_LE(drawn.result.ranges[0].upper - drawn.result.ranges[0].lower, 120.0);
  EXPECT_GE(drawn.result.ranges[0].upper, spectrum.levels[100]);
}

TEST(CurveLayers, EarlierRunsDrawDimmedInsideTheRange) {
  Recording now({"x", "y"}, 100, 1.0);
  Recording before({"x"}, 100, 1.0);
  for (int r = 0; r < 100; ++r) {
    now.at(r, 0) = -0.25f;
    before.at(r, 0) = 0.25f;
  }
  CurveScene scene{now.description, {{"x"}, {"y"}}, {1, 2}, {}, {CurveOverlay{before.description, "Kp=2"}}};
  const Drawn drawn = draw(scene, QSize(700, 400));
  const AxisRange& range = drawn.result.ranges[0];
  EXPECT_DOUBLE_EQ(range.lower, -0.28);  // -0.25 .. 0.25 and 5 % more, rounded outward
  EXPECT_DOUBLE_EQ(range.upper, 0.28);
  const int h = drawn.boxes[0].plot.height();
  const QColor style = standardCurveStyle().background;
  EXPECT_EQ(pixel(drawn, 0, 300, rowOf(0.25, range, h)), overlayColour(QColor(0, 0, 255), style, 0).rgb() & 0xFFFFFF);
  EXPECT_EQ(pixel(drawn, 0, 300, rowOf(-0.25, range, h)), 0x0000FFu);
  // The earlier run has no y: nothing of it in the second graph, whose range is its own.
  EXPECT_DOUBLE_EQ(drawn.result.ranges[1].lower, -0.001);
}

TEST(CurveLayers, PicturesOfTheViewReadBack) {
  Recording rec({"a", "b"}, 400, 2.0);
  for (int r = 0; r < 400; ++r) {
    rec.at(r, 0) = static_cast<float>(r % 100) / 100.0f;
    rec.at(r, 1) = -1.0f;
  }
  CurveScene scene{rec.description, {{"a"}, {"b"}}, {1, 2}, {GraphSettings{std::nullopt, true, false}}, {}};
  const QSize size(640, 360);
  const CurveStyle style = standardCurveStyle();
  const CurvePainter painter(style);
  CurveView view;
  view.reset(2.0, 400);
  view.setPlotWidth(painter.layout(size, scene).front().plot.width());
  view.zoomInBetween(0.5, 1.0);  // as the window shows it after a zoom

  QImage expected(size, QImage::Format_RGB32);
  {
    QPainter on(&expected);
    painter.paint(on, size, painter.layout(size, scene), scene, view);
  }
  QTemporaryDir folder;
  const std::string png = folder.filePath("view.png").toStdString();
  ASSERT_EQ(writeScenePicture(scene, view, size, style, png, PictureFormat::png), "");
  EXPECT_EQ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32), expected);

  const std::string svg = folder.filePath("view.svg").toStdString();
  ASSERT_EQ(writeScenePicture(scene, view, size, style, svg, PictureFormat::svg), "");
  QSvgRenderer renderer(QString::fromStdString(svg));
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), size));
  QImage drawnBack(size, QImage::Format_RGB32);
  drawnBack.fill(Qt::white);
  {
    QPainter on(&drawnBack);
    renderer.render(&on);
  }
  // The constant -1 of b sits on the same row as in the PNG.
  const StripBoxes strip = painter.layout(size, scene)[1];
  int matching = 0;
  for (int x = strip.plot.left() + 10; x < strip.plot.right() - 10; ++x) {
    for (int y = strip.plot.top(); y <= strip.plot.bottom(); ++y) {
      if ((expected.pixel(x, y) & 0xFFFFFF) != 0x0000FFu) continue;
      // The renderer smooths a line over the rows next to it.
      bool blue = false;
      for (int dy = -1; dy <= 1; ++dy) {
        const QColor back = drawnBack.pixelColor(x, y + dy);
        blue = blue || (back.blue() - back.red() > 80 && back.blue() - back.green() > 80);
      }
      matching += blue;
    }
  }
  EXPECT_GT(matching, (strip.plot.width() - 20) * 9 / 10);

  // The file is SVG with the recording's title and the strips' text.
  QFile file(QString::fromStdString(svg));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QStringList texts;
  QString title;
  QString root;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (root.isEmpty()) root = xml.name().toString();
    if (xml.name() == u"title") title = xml.readElementText();
    if (xml.name() == u"text") texts << xml.readElementText().trimmed();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(root, "svg");
  EXPECT_EQ(title, "シミュレーション結果");
  // Time labels carry the decimals their tick step (0.05 here) needs.
  for (const char* text : {"a", "b", "0.50", "1.00"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << " in " << texts.join("|").toStdString();
  }
}

TEST(CurveLayers, AxisLinesOfAProjectReadBackAndBadOnesCountAsDefaults) {
  const base::ProjectLines lines = {
      "#dtMsec=1",    "#yAxis0=-0.5,1.5,1", "#yAxis1=auto,auto,1", "#yAxis2=3,1,0",   // upside down
      "#yAxis3=a,b,1", "#yAxisX=0,1,1",    "#yAxis9=0,1,0",       "#yAxis4=0,1",     // two fields
      "&0=a,",
  };
  const std::vector<GraphSettings> read = readGraphSettings(lines, 5);
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[0].fixedRange, (AxisRange{-0.5, 1.5, false}));
  EXPECT_TRUE(read[0].grid);
  EXPECT_FALSE(read[1].fixedRange);
  EXPECT_TRUE(read[1].grid);
  EXPECT_FALSE(read[2].fixedRange);
  EXPECT_FALSE(read[3].fixedRange);
  EXPECT_TRUE(read[3].grid);
  EXPECT_EQ(read[4], GraphSettings{});

  // Written back: one line per graph that is not on the defaults, in graph
  // order at the end, exact bounds; the other lines keep their places.
  base::ProjectLines written = lines;
  std::vector<GraphSettings> settings(3);
  settings[0].fixedRange = AxisRange{0.1, 0.30000000000000004, false};
  settings[2].grid = true;
  settings[1].spectrum = true;  // a view, never written
  writeGraphSettings(written, settings);
  EXPECT_EQ(written, (base::ProjectLines{"#dtMsec=1", "&0=a,", "#yAxis0=0.1,0.30000000000000004,0", "#yAxis2=auto,auto,1"}));
  EXPECT_EQ(readGraphSettings(written, 3)[0].fixedRange, settings[0].fixedRange);
}

}  // namespace
}  // namespace orvex::ui
