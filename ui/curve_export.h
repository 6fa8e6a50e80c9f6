// Pictures of recordings for orvexs-cli: the curve window's full view drawn
// into a PNG or SVG file by the same CurvePainter. The interface is plain
// C++ so the command-line code includes no Qt header.
#pragma once

#include <string>
#include <vector>

#include "engine/record_buffer.h"

namespace orvex::ui {

enum class PictureFormat { png, svg };

// A vertical range fixed for one strip of the picture.
struct StripRange {
  int strip = 0;  // from 0 at the top
  double lower = 0.0;
  double upper = 1.0;
};

struct PictureOptions {
  int width = 0;   // 0: the default for the number of strips
  int height = 0;
  bool grid = false;      // grid lines in every strip
  bool spectrum = false;  // every strip shows the spectrum of the whole recording
  std::vector<StripRange> ranges;
};

// The strips a picture shows, as lists of signal names: each graph keeps
// its recorded signals, graphs left empty go, and recorded signals that no
// graph holds get one more strip at the end.
std::vector<std::vector<std::string>> pictureStrips(const std::vector<std::vector<std::string>>& graphs,
                                                    const std::vector<std::string>& recorded);

// Draws the full view of the recording into a picture file (replaced whole,
// never left half written). Starts Qt's GUI layer on the offscreen platform
// when no application object exists yet. Returns "" on success, else what
// went wrong.
std::string writeCurvePicture(const engine::RecordingDescription& recording,
                              const std::vector<std::vector<std::string>>& graphs, const std::string& path,
                              PictureFormat format, const PictureOptions& options);

// The PNG of the full view at a size (0: the default).
std::string writeCurvePicture(const engine::RecordingDescription& recording,
                              const std::vector<std::vector<std::string>>& graphs, const std::string& path,
                              int width = 0, int height = 0);

// "800x600" -> 800, 600. False for anything else or sizes outside 100..8000.
bool parsePictureSize(const std::string& text, int& width, int& height);

}  // namespace orvex::ui
