// How every compiler pass reports a source error: as a line of the message
// pane in the CompileResult, never as an exception. The caller keeps going
// after a report so one compile shows as many errors as it can.
//
// Numbered form:  *error_NNN {source} の{line}行目: {message}
// in English        *error_NNN {source} line {line}: {message}
// {source} is the main sheet's caption for page code 0, the page's caption
// for page codes 1..N, and "参照ファイル " + path for an included file. The
// editor finds the line by the caption and the number after it (between "の"
// and "行", or after " line "). "*error_" and the number are never translated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/compile_result.h"

namespace orvex::compiler {

// The name of the source a page code stands for, as error lines show it.
std::string sourceName(const CompileInput& input, const CompileResult& result, int32_t pageCode);

// The numbered line for an error, without touching the result.
std::string errorLine(const CompileInput& input, const CompileResult& result, int number, int32_t lineCode,
                      std::string_view message);

// Appends the numbered line. Leaves the error count alone; the caller raises it.
void writeErrorLine(CompileResult& result, const CompileInput& input, int number, int32_t lineCode,
                    std::string_view message);

// Appends the numbered line and raises the error count: one reported error.
void reportError(CompileResult& result, const CompileInput& input, int number, int32_t lineCode,
                 std::string_view message);

// The one-error-per-line rule for parser errors: reports (line and count)
// only when the line number of lineCode is above lastErrorLine, then moves
// lastErrorLine to it. The page code plays no part in the comparison. Returns
// whether the error was reported; a muted error does not count.
bool reportErrorOncePerLine(CompileResult& result, const CompileInput& input, int number, int32_t lineCode,
                       std::string_view message);

// A notice line about a source position: "◇{source} の{line}行目: {message}".
// Notices go to result.noticeLines, never among the messages.
std::string noticeLine(const CompileInput& input, const CompileResult& result, int32_t lineCode,
                       std::string_view message);

// "*error_NNN " for error number NNN.
std::string errorNumber(int number);

// Appends a line without a source position ("*error_001 ...", "error 092:...")
// and raises the error count.
void reportPlain(CompileResult& result, std::string line);
// The same for "*error_NNN " + message.
void reportPlain(CompileResult& result, int number, std::string_view message);

}  // namespace orvex::compiler
