/*
 * Loads the data files that a program's code text names into ConstTable and into the state cells
 * of each block in InternalTable. loadDataFiles() finds each quoted element and lets
 * parseDataFileCall() read the words around it. It checks the call, opens the file with LineReader
 * and hands the work to a TableLoader method chosen by operation, except for Fin, which only
 * registers a column. The size of each table is read from ConstTable, so the program's constants
 * must already be there. unitCodeText() removes the same elements for the unit. readNumber(),
 * fieldNumber() and lineForMessage() parse data lines and show them in messages.
 */
#include "engine/data_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/i18n.h"
#include "base/text_file.h"
#include "engine/cell.h"
#include "engine/exec_code_text.h"
#include "engine/number_text.h"

namespace orvex::engine {
namespace {

using base::Tr;
using base::TrF;

std::string badCallText(std::string_view code) { return TrF("error q02：{0}", code); }

// Only these seven operations may carry a file; any other call is reported as malformed.
bool isDataFileOperation(int op) {
  return op == isa::opWUdef || op == isa::opIir || op == isa::opFir || op == isa::opPolyLine || op == isa::opStepLine ||
         op == isa::opMulMatV || op == isa::opFin;
}

// The folder is joined to the name with no separator added.
std::string resolvePath(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return folder + name;
}

// Checks the range first .. first+count-1; count is 64-bit, so a product of sizes passed in does
// not overflow.
bool cellsFit(int first, int64_t count) { return first >= 0 && count >= 0 && first + count <= kTableCells; }

// Loads the tables of the call and the block's base cells. Returns 1, or -1
// after the log line that says why not.
class TableLoader {
 public:
  // Holds references only: the call, path and reader must outlive the loader, as the locals of
  // loadDataFiles() do.
  TableLoader(Machine& machine, RunReporter& reporter, const DataFileCall& call, const std::string& path,
              LineReader& reader, int nDim)
      : m(machine), out(reporter), call(call), path(path), reader(reader), nDim(nDim) {}

  int valuesPerLine(int perLine);
  int iirSections();
  int matrix();

 private:
  // lineNumber is the 0-based data line. Returning -1 lets callers pass the result straight on.
  int readFailure(int lineNumber, std::string_view line) {
    out.logProblem(TrF("{0} 読み出しエラー ＠{1}:{2}", path, lineNumber,
                       reader.lineTooLong() ? std::string(Tr("（行が長すぎます）")) : lineForMessage(line)));
    return -1;
  }
  int outOfTable() {
    out.logProblem(TrF("{0} 読み出しエラー：データが定数テーブル(4096)に収まりません", path));
    return -1;
  }
  // The log shows the value after rounding to float, which can differ from the text that was read.
  void store(int cell, double value, const char* separator) {
    m.ConstTable[static_cast<std::size_t>(cell)] = static_cast<float>(value);
    out.log("gCon[" + hex3Text(cell) + "]" + separator + generalNumber(m.ConstTable[static_cast<std::size_t>(cell)]));
  }
  // Writes an integer cell at call.operand + offset; callers check that range with cellsFit()
  // before writing anything.
  void setState(int offset, int32_t value) {
    m.InternalTable[static_cast<std::size_t>(call.operand + offset)] = intCell(value);
  }

  Machine& m;
  RunReporter& out;
  const DataFileCall& call;
  const std::string& path;
  LineReader& reader;
  int nDim;
  std::string line;
};

// w_udef and fir: one number per line; polyLine and stepLine: a time and a
// value per line.
int TableLoader::valuesPerLine(int perLine) {
  const int count = nDim > 0 ? nDim : 0;
  if (!cellsFit(call.firstCell, static_cast<int64_t>(count) * perLine) || !cellsFit(call.operand, 2)) {
    return outOfTable();
  }
  setState(0, 0);
  setState(1, call.firstCell);
  for (int i = 0; i < count; ++i) {
    // A file with too few lines fails here. If the reader stopped on an overlong line, the message
    // says so.
    if (!reader.next(line)) return readFailure(i, "");
    std::size_t pos = 0;
    double values[2] = {0.0, 0.0};
    bool ok = readNumber(line, pos, values[0]);
    if (ok && perLine == 2) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      // The comma may follow blanks. Text after the last number on a line is not examined.
      ok = pos < line.size() && line[pos] == ',';
      ++pos;
      ok = ok && readNumber(line, pos, values[1]);
    }
    if (!ok) return readFailure(i, line);
    for (int k = 0; k < perLine; ++k) store(call.firstCell + perLine * i + k, values[k], " = ");
  }
  return 1;
}

// iir: per section A1, A2, B0, B1, B2. A section with A2 = 0 is first order
// and must not have a B2.
int TableLoader::iirSections() {
  const int count = nDim > 0 ? nDim : 0;
  if (!cellsFit(call.firstCell, static_cast<int64_t>(count) * 5) || !cellsFit(call.operand, 1)) return outOfTable();
  setState(0, call.firstCell);
  for (int k = 0; k < count; ++k) {
    double values[5] = {};
    int read = 0;
    // A missing line leaves read at 0. Otherwise up to five comma-separated numbers are taken,
    // stopping at the first missing comma or bad number; fields beyond five are ignored.
    if (reader.next(line)) {
      std::size_t pos = 0;
      while (read < 5) {
        if (read > 0) {
          while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
          if (pos >= line.size() || line[pos] != ',') break;
          ++pos;
        }
        if (!readNumber(line, pos, values[read])) break;
        ++read;
      }
    }
    // The comparison uses the values rounded to float, as they will be stored. An A2 of 1e-50
    // becomes 0 and counts as first order.
    const bool firstOrderWithB2 = static_cast<float>(values[1]) == 0.0f && static_cast<float>(values[4]) != 0.0f;
    if (read < 5 || firstOrderWithB2) {
      out.logProblem(TrF("{0} 読み出しエラー  n={1}", path, read));
      return -1;
    }
    for (int i = 0; i < 5; ++i) store(call.firstCell + 5 * k + i, values[i], "=");
  }
  return 1;
}

// mulMatV: rows x columns values, one matrix row per line.
int TableLoader::matrix() {
  // Rows come from the constant in the word nearest before the size word, and columns from the
  // size. The input and output positions go into state cells 1 and 2.
  const int rows = truncToInt(m.ConstTable[static_cast<std::size_t>(call.earlier[0])]);
  const int columns = nDim;
  const int input = call.earlier[1];
  const int output = call.earlier[2];
  // These are logged before the range check, so sizes that fail still appear in the log.
  out.log("nRow=" + std::to_string(rows));
  out.log("nCol=" + std::to_string(columns));
  out.log("numV=" + hex3Text(call.operand));
  out.log("sOut=" + hex3Text(output) + "  sIn =" + hex3Text(input));
  if (rows < 0 || columns < 0 || !cellsFit(call.firstCell, static_cast<int64_t>(rows) * columns) ||
      !cellsFit(call.operand, 3)) {
    return outOfTable();
  }
  setState(0, call.firstCell);
  setState(1, input);
  setState(2, output);
  for (int r = 0; r < rows; ++r) {
    if (!reader.next(line)) return readFailure(r, "");
    for (int c = 0; c < columns; ++c) {
      double value = 0.0;
      // Only the first `columns` fields of each line are read; any further fields are ignored.
      if (!fieldNumber(line, c, value)) return readFailure(r, line);
      store(call.firstCell + columns * r + c, value, "=");
    }
  }
  return 1;
}

}  // namespace

std::optional<DataFileCall> parseDataFileCall(std::string_view codeText, std::size_t quote) {
  const std::size_t close = codeText.find('"', quote + 1);
  if (close == std::string_view::npos) return std::nullopt;
  DataFileCall call;
  call.quote = quote;
  call.closeQuote = close;
  call.name = std::string(codeText.substr(quote + 1, close - quote - 1));
  const auto q = static_cast<std::ptrdiff_t>(quote);
  const auto word = static_cast<std::ptrdiff_t>(kCellWordLength);
  // The size word ends right before the opening quote. The three words before it are read only
  // when it exists, and reading stops at the first one missing, so a set earlier[2] means all
  // three are set.
  call.sizeCell = wordFieldAt(codeText, q - word, 'c');
  if (call.sizeCell >= 0) {
    for (std::size_t k = 0; k < call.earlier.size(); ++k) {
      call.earlier[k] = wordFieldAt(codeText, q - word - word * static_cast<std::ptrdiff_t>(k + 1));
      if (call.earlier[k] < 0) break;
    }
  }
  call.firstCell = wordFieldAt(codeText, static_cast<std::ptrdiff_t>(close + 1), 'c');
  const std::size_t callAt = close + 1 + kAfterFileName;
  // The operation is read only when the "c" word after the name was found; otherwise operation and
  // operand stay -1.
  if (call.firstCell >= 0 && operationAt(codeText, callAt) >= 0) {
    call.operation = operationAt(codeText, callAt);
    call.operand = operationOperandAt(codeText, callAt);
  }
  return call;
}

std::optional<std::string> unitCodeText(std::string_view codeText) {
  std::string text;
  text.reserve(codeText.size());
  std::size_t from = 0;
  for (;;) {
    const std::size_t quote = codeText.find('"', from);
    if (quote == std::string_view::npos) break;
    const std::size_t close = codeText.find('"', quote + 1);
    if (close == std::string_view::npos) return std::nullopt;
    text.append(codeText.substr(from, quote - from));
    // Each element runs from its quote through kAfterFileName characters past the closing quote.
    // The clamp keeps a short tail inside the text.
    from = std::min(codeText.size(), close + 1 + kAfterFileName);
  }
  text.append(codeText.substr(from));
  return text;
}

bool LineReader::open(const std::string& path) {
  // Reopening first closes any earlier file and clears every piece of read state.
  close();
  file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  buffer.resize(1 << 16);
  at = filled = 0;
  skipLf = false;
  tooLong = false;
  return true;
}

void LineReader::close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  at = filled = 0;
}

bool LineReader::fill() {
  filled = std::fread(buffer.data(), 1, buffer.size(), file);
  at = 0;
  return filled > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  if (file == nullptr || tooLong) return false;
  bool inLine = false;
  for (;;) {
    // A last line without an ending is still returned, because inLine is set. A file ending in a
    // line end gives no extra empty line.
    if (at >= filled && !fill()) return inLine;
    // A CR at the end of one buffer and its LF at the start of the next are still joined, because
    // skipLf survives the refill.
    if (skipLf) {
      skipLf = false;
      if (buffer[at] == '\n') {
        ++at;
        continue;
      }
    }
    const std::size_t start = at;
    while (at < filled && buffer[at] != '\n' && buffer[at] != '\r') ++at;
    line.append(buffer.data() + start, at - start);
    // The length is checked across refills, so a line spread over several buffers is bounded too.
    // After that, every call returns false.
    if (line.size() > kMaxLineBytes) {
      tooLong = true;
      line.clear();
      return false;
    }
    inLine = true;
    if (at < filled) {
      skipLf = buffer[at] == '\r';
      ++at;
      return true;
    }
  }
}

bool readNumber(std::string_view text, std::size_t& pos, double& value) {
  std::size_t at = pos;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // from_chars accepts no '+', so it is skipped here; "+-" is refused.
  if (at < text.size() && text[at] == '+') {
    ++at;
    if (at < text.size() && text[at] == '-') return false;
  }
  double parsed = 0.0;
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  // An out-of-range text such as "1e999" fails here through ec. When nothing follows, from_chars
  // fails too, so *first is read only after a number was parsed.
  if (ec != std::errc() || !std::isfinite(parsed)) return false;
  // from_chars reads "inf" and "nan" too; only digits and a point start a number here.
  if (!(*first == '-' || *first == '.' || (*first >= '0' && *first <= '9'))) return false;
  value = parsed;
  pos = static_cast<std::size_t>(end - text.data());
  return true;
}

// For "1, 2.5 ,x", field 1 gives 2.5, field 2 fails on "x", and field 3 fails because there is no
// third comma.
bool fieldNumber(std::string_view line, int field, double& value) {
  std::size_t start = 0;
  for (int i = 0; i < field; ++i) {
    start = line.find(',', start);
    if (start == std::string_view::npos) return false;
    ++start;
  }
  std::size_t end = line.find(',', start);
  if (end == std::string_view::npos) end = line.size();
  const std::string_view text = line.substr(start, end - start);
  std::size_t pos = 0;
  if (!readNumber(text, pos, value)) return false;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos == text.size();
}

std::string lineForMessage(std::string_view line) {
  const Result<std::string> text = base::cp932ToUtf8(line);
  // If the conversion fails, the raw bytes are shown, and every byte of 0x80 or above is then
  // escaped, since length stays 0.
  const std::string_view shown = text ? std::string_view(*text) : line;
  std::string out;
  std::size_t at = 0;
  // The limit is tested before each piece, so the result can pass kShownLineBytes by one sequence
  // or escape.
  while (at < shown.size() && out.size() < kShownLineBytes) {
    const auto c = static_cast<unsigned char>(shown[at]);
    const std::size_t length = text && c >= 0x80 ? base::utf8SequenceLength(shown, at) : 0;
    if (length > 0) {
      out.append(shown.substr(at, length));
      at += length;
      continue;
    }
    if ((c >= 0x20 && c < 0x7F) || c == '\t') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    }
    ++at;
  }
  if (at < shown.size()) out += "…";
  return out;
}

int loadDataFiles(Machine& machine, std::string_view codeText, const std::string& folder, RunReporter& reporter,
                  std::string& finPath) {
  // The function returns at the first failure; tables loaded before it stay in the machine.
  machine.fin.clear();
  finPath.clear();
  std::size_t from = 0;
  for (;;) {
    const std::size_t quote = codeText.find('"', from);
    if (quote == std::string_view::npos) return 1;
    std::optional<DataFileCall> call = parseDataFileCall(codeText, quote);
    if (!call) {
      reporter.message(badCallText(codeText.substr(quote + 1)));
      return 0;
    }
    // The size is the constant in the size cell, truncated, which is why ConstTable must already
    // be filled.
    const int nDim = call->sizeCell >= 0 ? truncToInt(machine.ConstTable[static_cast<std::size_t>(call->sizeCell)]) : 0;
    const std::string path = resolvePath(folder, call->name);
    reporter.log("DATAFILE: " + path + ", nDim=" + std::to_string(nDim));

    const bool matrixFields = call->earlier[2] >= 0;
    if (call->operation < 0 || !isDataFileOperation(call->operation) || call->operand < 0 || call->sizeCell < 0 ||
        (call->operation == isa::opMulMatV && !matrixFields)) {
      reporter.message(badCallText(codeText.substr(quote + 1, call->name.size() + 11)));
      return 0;
    }

    LineReader reader;
    if (!reader.open(path)) {
      reporter.message(TrF("error q03：ファイル \"{0}\" を開くことができません", path));
      return 0;
    }

    TableLoader loader(machine, reporter, *call, path, reader, nDim);
    int result = 1;
    switch (call->operation) {
      case isa::opWUdef:
      case isa::opFir: result = loader.valuesPerLine(1); break;
      case isa::opPolyLine:
      case isa::opStepLine: result = loader.valuesPerLine(2); break;
      case isa::opIir: result = loader.iirSections(); break;
      case isa::opMulMatV: result = loader.matrix(); break;
      case isa::opFin: {
        // Every Fin call must name the same file. Each call adds a column slot, and here the size
        // value is the column number.
        if (!finPath.empty() && finPath != path) {
          reporter.message(Tr("関数 Fin に異なるファイルを指定することはできません"));
          return -1;
        }
        if (machine.fin.slotCount() >= FinInput::kSlots) {
          reporter.message(Tr("使用できる関数 Fin の数は最大8個です"));
          return -1;
        }
        const int slot = machine.fin.addColumn(nDim);
        if (slot < 0) {
          reporter.message(TrF("関数 Fin の列番号 {0} は0～{1}の範囲で指定してください", nDim, FinInput::kColumnLimit - 1));
          return -1;
        }
        reporter.log("chFin[" + std::to_string(slot) + "]=" + std::to_string(nDim));
        finPath = path;
        break;
      }
    }
    if (result != 1) return result;
    // The search continues past this element's closing quote and the words that follow it.
    from = call->closeQuote + 1 + 4 + 6;
  }
}

}  // namespace orvex::engine
