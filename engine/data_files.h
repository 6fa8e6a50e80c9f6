// Data files of a program: the numeric tables that w_udef, fir, iir,
// polyLine, stepLine and mulMatV load into ConstTable before a run, and the
// input file that Fin reads row by row while it runs.
//
// The compiler marks each such call in the code text as
//     "name" cWWW #OP UUU
// (quote, file name, quote, the first reserved ConstTable cell W, the call
// word and its operand U), right after the pushes of the call's arguments,
// so the size argument is the "c" word just before the opening quote. The
// unit never sees these elements: unitCodeText() takes them out.
//
// Files are read as bytes; numbers are ASCII, and a line is only converted
// from CP932 when a message shows it. Lines end at CR, LF or CR LF.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/machine.h"
#include "engine/run_reporter.h"
#include "isa/instruction_set.h"

namespace orvex::engine {

// One data-file element of the code text and the words around it.
struct DataFileCall {
  std::size_t quote = 0;        // position of the opening quote
  std::size_t closeQuote = 0;   // position of the closing quote
  std::string name;             // the file name as written
  int sizeCell = -1;            // cell of the "c" word before the quote; -1 when there is none
  std::array<int, 3> earlier{-1, -1, -1};  // 3-digit fields of the three words before that, nearest first
  int firstCell = -1;           // W; -1 when the "c" word after the name is missing
  int operation = -1;           // the call's operation; -1 when the "#" word is missing
  int operand = -1;             // U
};

// The element whose opening quote is at `quote`; nothing when the closing
// quote is missing. Fields that are not where they belong stay -1.
std::optional<DataFileCall> parseDataFileCall(std::string_view codeText, std::size_t quote);

// The code text for the unit: every data-file element (quote, name, quote
// and the four characters after it) removed. Nothing when a closing quote is
// missing.
std::optional<std::string> unitCodeText(std::string_view codeText);

// Reads a text file line by line through a buffer, whatever the line ends.
class LineReader {
 public:
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() { close(); }

  bool open(const std::string& path);
  void close();
  bool isOpen() const { return file != nullptr; }

  // Longest line taken: far beyond any data line, and it bounds what a file
  // without line ends (a binary file, /dev/zero) can make the reader hold.
  static constexpr std::size_t kMaxLineBytes = 65536;

  // The next line without its end; false at the end of the file, and false
  // for a line longer than kMaxLineBytes (lineTooLong() then tells it apart;
  // the reader gives no further lines).
  bool next(std::string& line);
  bool lineTooLong() const { return tooLong; }

 private:
  bool fill();

  std::FILE* file = nullptr;
  std::vector<char> buffer;
  std::size_t at = 0;
  std::size_t filled = 0;
  bool skipLf = false;  // the last line ended with CR: an LF right after it belongs to it
  bool tooLong = false;
};

// Loads every data file of the program into machine.ConstTable and
// InternalTable and registers the Fin columns in machine.fin (cleared first).
// Names are resolved against `folder` (ending in "/") unless absolute.
// Returns 1 on success, 0 for a malformed call or a file that cannot be
// opened, -1 for a file whose contents do not fit the call; the reporter has
// been given the message or log line. finPath receives the one Fin file.
int loadDataFiles(Machine& machine, std::string_view codeText, const std::string& folder,
                  RunReporter& reporter, std::string& finPath);

// Parses a number the way the data files write them: optional blanks, an
// optional sign, decimal digits with an optional point and exponent. Only
// finite values count. On success `pos` moves past the number.
bool readNumber(std::string_view text, std::size_t& pos, double& value);

// Takes field `field` (0-based, comma-separated) of a data line as a number:
// blanks around it are allowed, anything else is not. False for an empty,
// missing or malformed field.
bool fieldNumber(std::string_view line, int field, double& value);

// A data line for a message: CP932 converted to UTF-8. Bytes that are not
// CP932, and control characters, show as \xNN, so a binary file cannot put
// broken text or terminal controls into a message; the first
// kShownLineBytes bytes are shown, then "…".
constexpr std::size_t kShownLineBytes = 200;
std::string lineForMessage(std::string_view line);

}  // namespace orvex::engine
