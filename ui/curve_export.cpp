#include "ui/curve_export.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QString>
#include <cstdio>
#include <memory>

#include "ui/curve_painter.h"

namespace orvex::ui {

namespace {

constexpr int kMinSide = 100;
constexpr int kMaxSide = 8000;

std::string drawAndSave(const engine::RecordingDescription& recording,
                        const std::vector<std::vector<std::string>>& graphs, const std::string& path, int width,
                        int height) {
  CurveScene scene;
  scene.recording = recording;
  scene.graphs = graphsForRecording(graphs, recording.names);
  if (scene.graphs.empty()) return "no recorded signal to draw";
  QSize size = defaultPictureSize(static_cast<int>(scene.graphs.size()));
  if (width > 0) size.setWidth(width);
  if (height > 0) size.setHeight(height);
  const QImage image = renderFullView(scene, size, standardCurveStyle());
  QImageWriter writer(QString::fromStdString(path), "png");
  if (!writer.write(image)) return writer.errorString().toStdString();
  return {};
}

}  // namespace

std::string writeCurvePicture(const engine::RecordingDescription& recording,
                              const std::vector<std::vector<std::string>>& graphs, const std::string& path, int width,
                              int height) {
  if (QGuiApplication::instance() != nullptr) return drawAndSave(recording, graphs, path, width, height);
  // Text needs the font database, which comes with a GUI application; the
  // offscreen platform gives one without a display.
  char program[] = "orvexs-cli";
  char option[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {program, option, platform, nullptr};
  int argc = 3;
  // Qt's notes about the session (no runtime folder and the like) are no
  // business of the command line's user; real failures come back as text.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  std::string problem;
  {
    const auto application = std::make_unique<QGuiApplication>(argc, argv);
    problem = drawAndSave(recording, graphs, path, width, height);
  }
  qInstallMessageHandler(previous);
  return problem;
}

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
