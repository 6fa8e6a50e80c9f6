// Pictures of recordings for orvexs-cli: the curve window's full view drawn
// into a PNG file by the same CurvePainter. The interface is plain C++ so the
// command-line code includes no Qt header.
#pragma once

#include <string>
#include <vector>

#include "engine/record_buffer.h"

namespace orvex::ui {

// Draws the full view of the recording, one strip per graph (graphs are
// first reconciled with the recorded signals), into a PNG file. A width or
// height of 0 takes the default for the number of strips. Starts Qt's GUI
// layer on the offscreen platform when no application object exists yet.
// Returns "" on success, else what went wrong.
std::string writeCurvePicture(const engine::RecordingDescription& recording,
                              const std::vector<std::vector<std::string>>& graphs, const std::string& path,
                              int width = 0, int height = 0);

// "800x600" -> 800, 600. False for anything else or sizes outside 100..8000.
bool parsePictureSize(const std::string& text, int& width, int& height);

}  // namespace orvex::ui
