/*
 * Builds the message-pane lines that diagnostics.h describes and appends them to the
 * CompileResult. sourceName turns a page code into a caption, and placedMessage joins that caption
 * with the line number. errorLine and noticeLine add their prefixes to the result. The report
 * functions push the line onto result.messages and raise errorCount. reportErrorOncePerLine also
 * reads and moves result.lastErrorLine, so its muting depends on the order of the calls.
 */
#include "compiler/diagnostics.h"

#include "base/i18n.h"
#include "base/text_helpers.h"

namespace orvex::compiler {

std::string sourceName(const CompileInput& input, const CompileResult& result, int32_t pageCode) {
  const auto pages = static_cast<int32_t>(input.pageSheets.size());
  if (pageCode == 0) return input.mainSheet.caption;
  // Page sheets are indexed from the end. With 3 pages, code 1 takes pageSheets[2] and code 3
  // takes pageSheets[0].
  if (pageCode >= 1 && pageCode <= pages) return input.pageSheets[static_cast<std::size_t>(pages - pageCode)].caption;
  // Codes after the pages name included files: with 3 pages, code 4 gives includeList[0]. The
  // 64-bit subtraction cannot overflow for any int32 pageCode, negative ones included.
  const int64_t include = static_cast<int64_t>(pageCode) - pages - 1;
  if (include >= 0 && include < static_cast<int64_t>(result.includeList.size())) {
    return base::TrF("参照ファイル {0}", result.includeList[static_cast<std::size_t>(include)]);
  }
  return "(page " + std::to_string(pageCode) + ")";  // no source has this code; never expected
}

namespace {

// "{source} の{line}行目: {message}", shared by error and notice lines.
std::string placedMessage(const CompileInput& input, const CompileResult& result, int32_t lineCode,
                          std::string_view message) {
  return base::TrF("{0} の{1}行目: {2}", sourceName(input, result, pageOf(lineCode)), lineOf(lineCode), message);
}

}  // namespace

std::string errorNumber(int number) { return "*error_" + base::ZeroPadded(number, 3) + " "; }

std::string errorLine(const CompileInput& input, const CompileResult& result, int number, int32_t lineCode,
                      std::string_view message) {
  return errorNumber(number) + placedMessage(input, result, lineCode, message);
}

std::string noticeLine(const CompileInput& input, const CompileResult& result, int32_t lineCode,
                       std::string_view message) {
  return "◇" + placedMessage(input, result, lineCode, message);
}

void writeErrorLine(CompileResult& result, const CompileInput& input, int number, int32_t lineCode,
                    std::string_view message) {
  result.messages.push_back(errorLine(input, result, number, lineCode, message));
}

void reportError(CompileResult& result, const CompileInput& input, int number, int32_t lineCode,
                 std::string_view message) {
  writeErrorLine(result, input, number, lineCode, message);
  ++result.errorCount;
}

bool reportErrorOncePerLine(CompileResult& result, const CompileInput& input, int number, int32_t lineCode,
                       std::string_view message) {
  if (lineOf(lineCode) <= result.lastErrorLine) return false;
  result.lastErrorLine = lineOf(lineCode);
  reportError(result, input, number, lineCode, message);
  return true;
}

void reportPlain(CompileResult& result, int number, std::string_view message) {
  // Goes through the string overload, so both forms append and count in one place.
  reportPlain(result, errorNumber(number) + std::string(message));
}

void reportPlain(CompileResult& result, std::string line) {
  result.messages.push_back(std::move(line));
  ++result.errorCount;
}

}  // namespace orvex::compiler
