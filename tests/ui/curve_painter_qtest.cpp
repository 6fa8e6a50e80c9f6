// CurvePainter on known recordings: the strip geometry, where a curve's
// pixels land, the envelope that keeps a one-sample spike in a million rows,
// the colours, the mismatch message, and the picture export of orvexs-cli.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/curve_export.h"
#include "ui/curve_painter.h"
#include "tests/ui/test_recording.h"

namespace orvex::ui {
namespace {

using testing::Recording;

struct Drawn {
  QImage image;
  std::vector<StripBoxes> boxes;
  PaintResult result;
};

// The view is reset to the whole recording and sized to the first strip's plot width. The guard
// skips that when layout returns no strips, as it does for zero graphs.
Drawn draw(const CurveScene& scene, QSize size) {
  CurveStyle style = standardCurveStyle();
  const CurvePainter painter(style);
  Drawn drawn;
  drawn.boxes = painter.layout(size, scene);
  CurveView view;
  view.reset(scene.recording.recordTime, scene.recording.recordLength);
  if (!drawn.boxes.empty()) view.setPlotWidth(drawn.boxes.front().plot.width());
  drawn.image = QImage(size, QImage::Format_RGB32);
  QPainter on(&drawn.image);
  drawn.result = painter.paint(on, size, drawn.boxes, scene, view);
  return drawn;
}

// Coordinates are relative to the plot's top-left corner. Alpha is masked off so pixels compare
// with plain 0xRRGGBB values.
QRgb pixel(const Drawn& drawn, int strip, int x, int y) {
  const QRect& plot = drawn.boxes[static_cast<std::size_t>(strip)].plot;
  return drawn.image.pixel(plot.left() + x, plot.top() + y) & 0xFFFFFF;
}

// Each frame is 796 by 198, inset 2 pixels, and frames repeat every 200 rows. Each plot is inset
// 76 pixels from its frame's left edge and 4 from its top, leaving 696 by 180.
TEST(CurvePainter, StripsFillTheAreaAsLaidOut) {
  const std::vector<StripBoxes> boxes = stripLayout(QSize(800, 400), 2, 40);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].frame, QRect(2, 2, 796, 198));
  EXPECT_EQ(boxes[1].frame, QRect(2, 202, 796, 198));
  EXPECT_EQ(boxes[0].plot, QRect(78, 6, 696, 180));
  EXPECT_EQ(boxes[1].plot, QRect(78, 206, 696, 180));
  EXPECT_TRUE(stripLayout(QSize(800, 400), 0, 40).empty());
}

// Nine colours follow the signal's place in its graph; index 8 and every index past it are black.
TEST(CurvePainter, ColoursByPlaceInTheGraph) {
  const QRgb expected[] = {0x0000FF, 0xFF0000, 0xFFFF00, 0x008000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xC0C0C0, 0x000000};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(signalColour(i).rgb() & 0xFFFFFF, expected[i]) << i;
  EXPECT_EQ(signalColour(9).rgb() & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(signalColour(31).rgb() & 0xFFFFFF, 0x000000u);
}

TEST(CurvePainter, CurvePixelsSitWhereTheValuesAre) {
  // x steps from 0 to 1 halfway; y stays at -1 in the second graph.
  Recording rec({"x", "y"}, 1000, 1.0);
  for (int r = 0; r < 1000; ++r) {
    rec.at(r, 0) = r < 500 ? 0.0f : 1.0f;
    rec.at(r, 1) = -1.0f;
  }
  CurveScene scene{rec.description, {{"x"}, {"y"}}, {1, 2}, {}, {}};
  const Drawn drawn = draw(scene, QSize(800, 400));
  ASSERT_TRUE(drawn.result.drawn);
  ASSERT_EQ(drawn.result.ranges.size(), 2u);
  // x on -0.1 .. 1.1: with 180 rows, 0 lands on row 165 and 1 on row 15.
  EXPECT_DOUBLE_EQ(drawn.result.ranges[0].lower, -0.1);
  EXPECT_NEAR(drawn.result.ranges[0].upper, 1.1, 1e-12);
  EXPECT_EQ(pixel(drawn, 0, 100, 165), 0x0000FFu);
  EXPECT_EQ(pixel(drawn, 0, 600, 15), 0x0000FFu);
  EXPECT_EQ(pixel(drawn, 0, 100, 15), 0xA0A0A0u);  // background
  EXPECT_EQ(pixel(drawn, 0, 600, 100), 0xA0A0A0u);
  // y, constant -1, on -2 .. 0: the middle row.
  EXPECT_DOUBLE_EQ(drawn.result.ranges[1].lower, -2.0);
  // -1 on -2..0 gives 180 - int(1.0 * 179 / 2 + 1) = 180 - 90 = row 90.
  EXPECT_EQ(pixel(drawn, 1, 300, 180 - static_cast<int>(1.0 * 179 / 2.0 + 1)), 0x0000FFu);
  EXPECT_TRUE(drawn.result.status.empty());
}

// One sample among a million per column range would vanish if each column drew just one value.
// Each column instead keeps its extremes, so the spike's column reaches the top row and the dip's
// column reaches the bottom row.
TEST(CurvePainter, EnvelopeKeepsASingleSpikeInAMillionRows) {
  Recording rec({"s"}, 1'000'000, 10.0);
  rec.at(654'321, 0) = 1.0f;
  rec.at(100'000, 0) = -1.0f;
  CurveScene scene{rec.description, {{"s"}}, {1}, {}, {}};
  const Drawn drawn = draw(scene, QSize(900, 300));
  const QRect& plot = drawn.boxes[0].plot;
  const AxisRange& range = drawn.result.ranges.at(0);
  // This uses the same value-to-row mapping as the expected rows in the other tests.
  const int top = plot.height() - static_cast<int>((1.0 - range.lower) * (plot.height() - 1) / (range.upper - range.lower) + 1);
  const int bottom = plot.height() - static_cast<int>((-1.0 - range.lower) * (plot.height() - 1) / (range.upper - range.lower) + 1);
  const int spikeX = static_cast<int>(654'321LL * plot.width() / 1'000'000);
  const int dipX = static_cast<int>(100'000LL * plot.width() / 1'000'000);
  EXPECT_EQ(pixel(drawn, 0, spikeX, top), 0x0000FFu);
  EXPECT_EQ(pixel(drawn, 0, dipX, bottom), 0x0000FFu);
  // Nowhere else does the curve reach the top.
  int atTop = 0;
  for (int x = 0; x < plot.width(); ++x) atTop += pixel(drawn, 0, x, top) == 0x0000FFu;
  // Exactly one column at the top proves the spike is not smeared into its neighbours.
  EXPECT_EQ(atTop, 1);
}

// Signal c is not among the recorded a and b. The status text names c and the record numbers 3 7,
// and only one range is returned, so painting stops at the second graph.
TEST(CurvePainter, SignalOutsideTheRecordingStopsThePaintWithTheAddresses) {
  Recording rec({"a", "b"}, 10, 1.0);
  CurveScene scene{rec.description, {{"a"}, {"c"}}, {3, 7}, {}, {}};
  const Drawn drawn = draw(scene, QSize(600, 300));
  EXPECT_EQ(drawn.result.status, "変数 c の選択と記録3 7 のと間に矛盾があります");
  EXPECT_EQ(drawn.result.ranges.size(), 1u);
}

// With a record time of zero, `drawn` is false and the plots hold only background.
TEST(CurvePainter, NoRecordsDrawsEmptyPlots) {
  Recording rec({"a"}, 10, 1.0);
  rec.description.recordTime = 0.0f;
  CurveScene scene{rec.description, {{"a"}}, {1}, {}, {}};
  const Drawn drawn = draw(scene, QSize(600, 300));
  EXPECT_FALSE(drawn.result.drawn);
  EXPECT_EQ(pixel(drawn, 0, 10, 10), 0xA0A0A0u);
}

TEST(CurvePainter, PictureGraphsKeepRecordedSignalsAndGatherTheRest) {
  struct Row {
    std::vector<std::vector<std::string>> graphs;
    std::vector<std::string> recorded;
    std::vector<std::vector<std::string>> shown;
  };
  // The rows show the rules. Signals that were not recorded are dropped from their graphs, and a
  // graph left empty is dropped too. Recorded signals in no graph are gathered into one extra
  // graph at the end, and nothing recorded gives no graphs.
  const Row rows[] = {
      {{{"a", "b"}, {"c"}}, {"a", "b", "c"}, {{"a", "b"}, {"c"}}},
      {{{"a", "b"}, {"c"}}, {"c", "a"}, {{"a"}, {"c"}}},
      {{{"a"}}, {"a", "x", "y"}, {{"a"}, {"x", "y"}}},
      {{}, {"x"}, {{"x"}}},
      {{{"q"}}, {}, {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(graphsForRecording(row.graphs, row.recorded), row.shown);
  }
}

// An empty string means success, and a missing folder yields a non-empty error. Without a size,
// the picture takes `defaultPictureSize` for the graph count.
TEST(CurveExport, WritesAPictureOfTheFullView) {
  QTemporaryDir folder;
  Recording rec({"a", "b"}, 100, 1.0);
  for (int r = 0; r < 100; ++r) rec.at(r, 0) = static_cast<float>(r);
  const std::string path = folder.filePath("plot.png").toStdString();
  EXPECT_EQ(writeCurvePicture(rec.description, {{"a"}, {"b"}}, path), "");
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), defaultPictureSize(2));
  EXPECT_EQ(writeCurvePicture(rec.description, {{"a"}}, path, 640, 240), "");
  EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(640, 240));
  EXPECT_NE(writeCurvePicture(rec.description, {{"a"}}, folder.filePath("no/such/folder/x.png").toStdString()), "");
  int w = 0;
  int h = 0;
  EXPECT_TRUE(parsePictureSize("800x600", w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // Sizes with a missing part, a third part, letters, or a side of 50 or 9000 are rejected.
  for (const char* bad : {"800", "x600", "50x50", "800x600x2", "axb", "9000x100"}) {
    EXPECT_FALSE(parsePictureSize(bad, w, h)) << bad;
  }
}

#ifdef ORVEX_CLI_PATH
TEST(CurveExport, CommandLineDrawsEveryExample) {
  QTemporaryDir folder;
  const std::string examples = std::string(ORVEX_SOURCE_DIR) + "/examples/";
  for (const char* name : {"pid_loop", "filter_chain", "fft_spectrum", "user_functions", "measured_input"}) {
    SCOPED_TRACE(name);
    const QString png = folder.filePath(QString::fromLatin1(name) + ".png");
    // Paths are single-quoted for the shell, and all output is discarded.
    const std::string command = std::string("'") + ORVEX_CLI_PATH + "' simulate '" + examples + name + "/" + name +
                                ".wfp' --png '" + png.toStdString() + "' --png-size 800x500 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(800, 500));
    // Curves in the first colour are on it.
    int blue = 0;
    // Every second row is sampled. 0x0000FF is `signalColour(0)`, the first curve of a graph.
    for (int y = 0; y < image.height(); y += 2) {
      for (int x = 0; x < image.width(); ++x) blue += (image.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
    }
    EXPECT_GT(blue, 100);
  }
  const std::string bad = std::string("'") + ORVEX_CLI_PATH + "' simulate '" + examples +
                          "pid_loop/pid_loop.wfp' --png-size 10x10 --png x.png >/dev/null 2>&1";
  // A 10x10 picture size makes the tool exit with status 2. `WEXITSTATUS` extracts that from the
  // value `std::system` returns.
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
}
#endif

}  // namespace
}  // namespace orvex::ui
