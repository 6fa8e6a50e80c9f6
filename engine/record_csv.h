// Recordings as comma-separated text, the form the curve window saves ("save
// all" and "save the view") and orvexs-cli writes:
//
//   time[s],(S)x,(S)y            a simulation: "(S)" before each name
//   time[s],x,y,duty[ms],timeStamp   a unit recording
//
// then one row per record, each starting with a line break (CR LF): the time
// of its end (range start + n x time step, n from 1) and the values in "%g"
// form; a unit recording adds the duty in milliseconds ("%f") and the 16-bit
// cycle stamp. The text ends without a line break.
#pragma once

#include <string>

#include "base/status.h"
#include "engine/record_buffer.h"

namespace orvex::engine {

// Records first .. end-1 (end limited to the available records), timed from
// startTime, seconds.
std::string recordCsvText(const RecordingDescription& recording, int first, int end, double startTime);

// Every available record, timed from 0.
std::string recordCsvText(const RecordingDescription& recording);

// Writes the text to path (CP932, replacing the file whole). The window shows
// "出力ファイルは使用中です" for a failure.
Status writeRecordCsv(const std::string& path, const std::string& text);

}  // namespace orvex::engine
