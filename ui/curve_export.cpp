/*
 * Draws a recording's full view into a PNG or SVG file for the command line. writeCurvePicture
 * makes sure a QGuiApplication exists, starting a temporary offscreen one when none does, and then
 * drawAndSave builds a CurveScene from the graphs and options and passes it to writeScenePicture.
 * That function lays out the strips with CurvePainter, paints into an in-memory buffer and only
 * then writes the bytes to the path in one replacing write, so a paint that fails leaves any
 * earlier file as it was. Problems come back as text; the empty string means success.
 */
#include "ui/curve_export.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>
#include <cstdio>
#include <memory>

#include "base/safe_write.h"
#include "ui/curve_painter.h"

namespace orvex::ui {

namespace {

// Bounds used by parsePictureSize; widths and heights given directly in PictureOptions are not
// checked against them here.
constexpr int kMinSide = 100;
constexpr int kMaxSide = 8000;

// Every strip gets the same grid and spectrum flags, then fixed ranges are checked and applied per
// strip before the size is chosen. Strip indices refer to the strips after graphsForRecording,
// which drops empty graphs and may add one strip of leftover signals, so they can differ from
// positions in the caller's graphs.
std::string drawAndSave(const engine::RecordingDescription& recording,
                        const std::vector<std::vector<std::string>>& graphs, const std::string& path,
                        PictureFormat format, const PictureOptions& options) {
  CurveScene scene;
  scene.recording = recording;
  scene.graphs = graphsForRecording(graphs, recording.names);
  if (scene.graphs.empty()) return "no recorded signal to draw";
  scene.settings.resize(scene.graphs.size());
  for (GraphSettings& settings : scene.settings) {
    settings.grid = options.grid;
    settings.spectrum = options.spectrum;
  }
  // Example: with 3 strips, a range for strip 3 fails with "there is no strip 3 (the picture has
  // 3)" and nothing is drawn.
  for (const StripRange& range : options.ranges) {
    if (range.strip < 0 || range.strip >= static_cast<int>(scene.graphs.size())) {
      return "there is no strip " + std::to_string(range.strip) + " (the picture has " +
             std::to_string(scene.graphs.size()) + ")";
    }
    // forced is false because the range was asked for, not chosen because scaling failed.
    if (!validFixedRange(range.lower, range.upper)) return "a range needs a lower bound below its upper bound";
    scene.settings[static_cast<std::size_t>(range.strip)].fixedRange = AxisRange{range.lower, range.upper, false};
  }
  // The default is 1024 wide and 200 per strip for up to 10 strips; a positive width or height
  // replaces that side alone.
  QSize size = defaultPictureSize(static_cast<int>(scene.graphs.size()));
  if (options.width > 0) size.setWidth(options.width);
  if (options.height > 0) size.setHeight(options.height);
  CurveView view;
  // A fresh view covers the whole recording, from its record time and record length.
  view.reset(recording.recordTime, recording.recordLength);
  return writeScenePicture(scene, view, size, standardCurveStyle(), path, format);
}

}  // namespace

// Shared by the command line and any caller that already has a scene and a view: the view is
// copied so its plot width can be set without touching the caller's.
std::string writeScenePicture(const CurveScene& scene, const CurveView& view, QSize size, const CurveStyle& style,
                              const std::string& path, PictureFormat format) {
  const CurvePainter painter(style);
  const std::vector<StripBoxes> boxes = painter.layout(size, scene);
  CurveView shown = view;
  // Every strip from stripLayout has the same plot width, so the first box gives the width the
  // view places its ticks and records by.
  if (!boxes.empty()) shown.setPlotWidth(boxes.front().plot.width());
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  // Both formats paint into the same buffer so the file is written the same way afterwards.
  if (format == PictureFormat::svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&bytes);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QString::fromStdString(scene.recording.title));
    // At 96 dots per inch a pixel of the view is a CSS pixel: browsers show
    // the picture at the size asked for.
    generator.setResolution(96);
    QPainter on;
    // Returns before anything is written, so an existing file at the path stays untouched.
    if (!on.begin(&generator)) return "the SVG generator did not start";
    painter.paint(on, size, boxes, scene, shown);
    // end finishes the SVG output into the buffer; it has to come before the buffer is closed and
    // read.
    on.end();
  } else {
    // Filled first so any pixel the painter leaves keeps the frame colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(style.frame);
    {
      QPainter on(&image);
      painter.paint(on, size, boxes, scene, shown);
    }
    QImageWriter writer(&bytes, "png");
    if (!writer.write(image)) return writer.errorString().toStdString();
  }
  bytes.close();
  const QByteArray& data = bytes.data();
  // The whole file is handed over in one call that replaces the old file, so a reader never finds
  // it half written.
  const Status written = base::writeFileReplacing(path, std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!written) return written.message();
  return {};
}

std::vector<std::vector<std::string>> pictureStrips(const std::vector<std::vector<std::string>>& graphs,
                                                    const std::vector<std::string>& recorded) {
  return graphsForRecording(graphs, recorded);
}

std::string writeCurvePicture(const engine::RecordingDescription& recording,
                              const std::vector<std::vector<std::string>>& graphs, const std::string& path,
                              PictureFormat format, const PictureOptions& options) {
  // Inside the curve window an application already exists and is used as it is.
  if (QGuiApplication::instance() != nullptr) return drawAndSave(recording, graphs, path, format, options);
  // Text needs the font database, which comes with a GUI application; the
  // offscreen platform gives one without a display.
  char program[] = "orvexs-cli";
  char option[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {program, option, platform, nullptr};
  // The strings are writable arrays because QGuiApplication takes char*; argc and argv live to the
  // end of the function, longer than the application that keeps references to them.
  int argc = 3;
  // Qt's notes about the session (no runtime folder and the like) are no
  // business of the command line's user; real failures come back as text.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  std::string problem;
  {
    // The temporary application exists only while drawing and is destroyed before the previous
    // message handler returns.
    const auto application = std::make_unique<QGuiApplication>(argc, argv);
    problem = drawAndSave(recording, graphs, path, format, options);
  }
  qInstallMessageHandler(previous);
  return problem;
}

std::string writeCurvePicture(const engine::RecordingDescription& recording,
                              const std::vector<std::vector<std::string>>& graphs, const std::string& path, int width,
                              int height) {
  PictureOptions options;
  options.width = width;
  options.height = height;
  return writeCurvePicture(recording, graphs, path, PictureFormat::png, options);
}

// Case is ignored, so "800X600" is accepted. Example: "640x480" gives 640 and 480; "50x50" fails
// the 100 minimum; "800x600x2" has three parts and fails; non-numeric text fails toInt. The
// outputs change only on success.
bool parsePictureSize(const std::string& text, int& width, int& height) {
  const QStringList parts = QString::fromStdString(text).toLower().split('x');
  if (parts.size() != 2) return false;
  bool okWidth = false;
  bool okHeight = false;
  const int w = parts[0].toInt(&okWidth);
  const int h = parts[1].toInt(&okHeight);
  if (!okWidth || !okHeight || w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace orvex::ui
