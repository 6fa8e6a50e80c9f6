// Recordings as comma-separated text, the form the curve window saves ("save
// all" and "save the view") and orvexs-cli writes:
//
//   time[s],(S)x,(S)y            a simulation: "(S)" before each name
//   time[s],x,y,duty[ms],timeStamp   a unit recording
//
// then one row per record, each starting with a line break (CR LF): the time
// the record was taken and the values in "%g" form; a unit recording adds the
// duty in milliseconds ("%f") and the 16-bit cycle stamp. The text ends
// without a line break.
//
// Record r is taken at r x time step: the run records right after the step
// that ran at currTime = stepCount x dt, before the count moves on, so the
// first record holds the values of t = 0 (a signal y = currTime() reads 0
// there). The curve window draws it at 0 too; a saved view keeps its
// records' own times.
#pragma once

#include <string>

#include "base/status.h"
#include "engine/record_buffer.h"

namespace orvex::engine {

// Records first .. end-1 (end limited to the available records).
std::string recordCsvText(const RecordingDescription& recording, int first, int end);

// The same: a record's time follows from its index, so startTime (the view's
// start, which lies anywhere between two records) plays no part any more.
// Kept for the curve window until it calls the form above.
std::string recordCsvText(const RecordingDescription& recording, int first, int end, double startTime);

// Every available record.
std::string recordCsvText(const RecordingDescription& recording);

// Writes the text to path (CP932, replacing the file whole). The window shows
// "出力ファイルは使用中です" for a failure.
Status writeRecordCsv(const std::string& path, const std::string& text);

}  // namespace orvex::engine
