/*
 * Takes a compiled program from settings to a finished recording. Parsing turns the three setting
 * fields into a step period, a row thinning and a record time. prepareRun then fills the machine's
 * constant and signal tables, fixes dt and the step limit, loads the code, designs every
 * second-order filter and loads the data files, and begin() adds the record buffer. runFor
 * advances the machine in bounded chunks, reading one Fin row per step and storing every thin-th
 * step. simulate sizes those chunks by the clock and reports progress. The stepping flag,
 * runState, stepLimit, rows and thinCountdown carry the run between calls, so begin() must succeed
 * before runFor does anything.
 */
#include "engine/simulation_run.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/hex_text.h"
#include "base/i18n.h"
#include "engine/biquad.h"
#include "engine/cell.h"
#include "engine/exec_code_text.h"
#include "engine/number_text.h"

namespace orvex::engine {
namespace {

constexpr float kMinPeriodMs = 0.1f;
constexpr float kMaxPeriodMs = 160.0f;
constexpr double kPeriodUnitSeconds = 2.5e-6;  // the unit counts its period in 2.5 us ticks

// Letters and underscore count as a start, digits do not; installProgram uses this to tell names
// from numeric literals, and an empty name is no name.
bool beginsWithLetter(const std::string& name) {
  if (name.empty()) return false;
  const char c = name[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Position of the next call word "#NN" of `code` at or after `from`, data-file
// names skipped (a name may hold any text); npos when there is none.
std::size_t findCallWord(std::string_view text, int code, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      // An unclosed quote means the rest of the text is a name, so no call word can follow it.
      if (close == std::string_view::npos) return std::string_view::npos;
      // The loop's ++i then moves past the closing quote.
      i = close;
      continue;
    }
    if (operationAt(text, i) == code) return i;
  }
  return std::string_view::npos;
}

// One filter call: the cells of its frequency and damping and its operand.
struct FilterCall {
  // -1 marks a part that could not be read.
  int frequency = -1;
  int damping = -1;
  int base = -1;
};

// The call at `at` when the two words before it push constants; the
// converter drops exactly those two words, so nothing else may stand there.
FilterCall filterCallAt(std::string_view text, std::size_t at) {
  FilterCall call;
  const auto word = static_cast<std::ptrdiff_t>(kCellWordLength);
  const auto pos = static_cast<std::ptrdiff_t>(at);
  // The frequency must be pushed two cell words before the call and the damping one word before;
  // if either is not a constant word, all three fields stay -1.
  const int frequency = wordFieldAt(text, pos - 2 * word, 'c');
  const int damping = wordFieldAt(text, pos - word, 'c');
  if (frequency < 0 || damping < 0) return call;
  call.frequency = frequency;
  call.damping = damping;
  call.base = operationOperandAt(text, at);
  return call;
}

// "#45z" + base + kind of update + the five coefficients' bit patterns.
std::string coefficientFrame(const Machine& machine, int base, const char* update) {
  // The five coefficients are the floats in InternalTable[base] to InternalTable[base + 4], each
  // written as the eight hex digits of its bit pattern rather than as a decimal.
  std::string frame = "#45z" + hex3Text(base) + update;
  for (int i = 0; i < 5; ++i) {
    frame += base::HexDigits(std::bit_cast<uint32_t>(machine.InternalTable[static_cast<std::size_t>(base + i)]), 8);
  }
  return frame;
}

// Steps of the loop "while recTime x 1000 > stepCount x p", worked out once
// in the loop's own single precision so the loop only compares counters.
// Above UINT32_MAX the answer only says "too many".
uint64_t stepsFor(float recTime, float p) {
  // Times are in ms. A zero, negative or NaN record time or period gives 0 steps.
  const float target = recTime * 1000.0f;
  if (!(target > 0.0f) || !(p > 0.0f)) return 0;
  const double estimate = std::ceil(static_cast<double>(target) / p);
  // 2^33 lies above UINT32_MAX, and begin() refuses any limit that large.
  if (estimate > 8.0e9) return uint64_t{1} << 33;
  auto condition = [&](uint64_t n) { return target > static_cast<float>(n) * p; };
  // The float product can differ from the double estimate by a step or two, so the search starts
  // two below it and walks to the exact answer. For recTime 1 and p 1: estimate 1000, start 998,
  // and n climbs until 1000 > 1000 fails, giving 1000.
  uint64_t n = estimate > 2.0 ? static_cast<uint64_t>(estimate) - 2 : 0;
  while (n > 0 && !condition(n - 1)) --n;
  while (condition(n)) ++n;
  return n;
}

// The three settings as the run takes them.
struct ParsedSettings {
  float period = 1.0f;  // ms, raised to at least kMinPeriodMs
  bool raised = false;  // the typed period was below it
  int thin = 1;         // 1..255
  float recTime = 1.0f;
};

// The fields are checked in the order period, thin, record time, so only the first unreadable one
// is reported.
Result<ParsedSettings> parseSettings(const RunSettings& settings) {
  const std::optional<double> period = fieldValue(settings.period);
  if (!period) return Status::error(StatusKind::BadData, base::Tr("演算周期を数値として読むことができません"));
  const std::optional<double> thin = fieldValue(settings.thin);
  if (!thin) return Status::error(StatusKind::BadData, base::Tr("記録頻度を数値として読むことができません"));
  const std::optional<double> recTime = fieldValue(settings.recTime);
  if (!recTime) return Status::error(StatusKind::BadData, base::Tr("記録時間を数値として読むことができません"));
  ParsedSettings parsed;
  parsed.recTime = static_cast<float>(*recTime);
  // A time of 0 or less would run no step and show empty curves without a word.
  if (!(parsed.recTime > 0.0f)) {
    return Status::error(StatusKind::BadData,
                         base::TrF("記録時間は0より大きくしてください（記録時間 {0} 秒）", settings.recTime));
  }
  parsed.period = static_cast<float>(*period);
  // Written as a negated comparison so that a NaN period is raised to the minimum as well. There
  // is no upper limit here; prepareRun applies that.
  if (!(parsed.period >= kMinPeriodMs)) {
    parsed.period = kMinPeriodMs;
    parsed.raised = true;
  }
  // Whole values from 2 to 254 are truncated, so 3.7 thins to every 3rd step; anything below 2
  // records every step.
  parsed.thin = *thin >= 255.0 ? 255 : *thin < 2.0 ? 1 : static_cast<int>(*thin);
  return parsed;
}

// Rows the recording is laid out for.
int dotsFor(const ParsedSettings& s) {
  // This uses the unclamped period. For recTime 1, period 1 and thin 10 it gives 100 rows, but a
  // period of 200 gives 5 rows while the loop runs at 160 ms.
  return truncToInt(s.recTime * 1000.0f / s.period / static_cast<float>(s.thin));
}

// The period within 0.1..160 ms that counts the steps.
float stepPeriodFor(float period) { return std::clamp(period, kMinPeriodMs, kMaxPeriodMs); }

// Cells of the record buffer: room for the laid-out rows twice over, and at
// least every row the loop takes (dots, from the unclamped period, can fall
// short of them).
int64_t recordBufferCells(int dots, uint64_t steps, int thin, std::size_t recorded) {
  // For dots 100, two recorded signals (3 columns), 1000 steps and thin 10: laid out 600 cells,
  // loop 100 rows × 3 = 300, so 600 cells.
  const auto entries = static_cast<int64_t>(std::min<std::size_t>(recorded, kMaxRecordVariables));
  const int64_t columns = entries + 1;
  const int64_t laidOut = static_cast<int64_t>(dots) * columns * 2;
  // Rounded up, because the first step of a run is recorded.
  const auto loopRows = static_cast<int64_t>((steps + static_cast<uint64_t>(thin) - 1) / static_cast<uint64_t>(thin));
  return std::max(laidOut, loopRows * columns);
}

// A Fin line beyond what the reader takes; data line 0 is the header.
std::string finLineTooLong(const std::string& path, int dataLine) {
  if (dataLine == 0) {
    return base::TrF("{0}の 見出し行が長すぎます（{1}バイトまで）", path, LineReader::kMaxLineBytes);
  }
  return base::TrF("{0}の {1}行目が長すぎます（{2}バイトまで）", path, dataLine, LineReader::kMaxLineBytes);
}

}  // namespace

std::optional<double> fieldValue(std::string_view text) {
  std::size_t pos = 0;
  double value = 0.0;
  // Text after the number may only be spaces or tabs; any other trailing character makes the whole
  // field unreadable.
  if (!readNumber(text, pos, value)) return std::nullopt;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos != text.size()) return std::nullopt;
  return value;
}

void installProgram(Machine& machine, const compiler::CompileResult& program, bool branchPad) {
  machine.ConstTable = program.ConstTable;
  for (const compiler::Symbol& symbol : program.symbols) {
    // Numeric-literal constants get their cell set from their own name, which overrides the table
    // copy for that cell; unreadable names leave the copied value.
    if (symbol.kind != compiler::SymbolKind::Digit || beginsWithLetter(symbol.name)) continue;
    const int cell = codeCell(symbol.code, 'c');
    const std::optional<double> value = fieldValue(symbol.name);
    if (cell >= 0 && value) machine.ConstTable[static_cast<std::size_t>(cell)] = static_cast<float>(*value);
  }
  // An empty program still gets an end mark, so the machine always has code to load.
  machine.CodeWords = program.CodeWords.empty() ? std::vector<uint16_t>{kEndMark} : program.CodeWords;
  machine.branchPad = branchPad;
  // Runs after the tables and code are in place, so no earlier run's state survives.
  machine.clearRunState();
}

std::vector<std::string> retuneBiquads(Machine& machine, std::string_view codeText, int constIndex) {
  std::vector<std::string> frames;
  for (int kind = kFirstBiquad; kind <= kLastBiquad; ++kind) {
    for (std::size_t at = findCallWord(codeText, kind, 0); at != std::string_view::npos;
         at = findCallWord(codeText, kind, at + kOperationWordLength)) {
      const FilterCall call = filterCallAt(codeText, at);
      // Only calls that read the changed constant, as frequency or damping, are redesigned. Calls
      // without readable constant operands are skipped here without a message, unlike in
      // designAllBiquads.
      if (call.base < 0 || (call.frequency != constIndex && call.damping != constIndex)) continue;
      if (designBiquad(machine, kind, call.frequency, call.damping, call.base)) {
        // The "05" frames come out in filter-kind order, then in text order.
        frames.push_back(coefficientFrame(machine, call.base, "05"));
      }
    }
  }
  return frames;
}

// Does the same arithmetic as begin() without touching a machine, so a caller can check the memory
// need first. For 1000 steps and thin 3 it plans 334 rows.
Result<RunPlan> planRun(const RunSettings& settings, std::size_t recorded) {
  const Result<ParsedSettings> parsed = parseSettings(settings);
  if (!parsed) return parsed.status();
  RunPlan plan;
  plan.steps = stepsFor(parsed->recTime, stepPeriodFor(parsed->period));
  const auto thin = static_cast<uint64_t>(parsed->thin);
  plan.rows = (plan.steps + thin - 1) / thin;
  plan.columns = std::min<std::size_t>(recorded, kMaxRecordVariables) + 1;
  const int64_t cells = recordBufferCells(dotsFor(*parsed), plan.steps, parsed->thin, recorded);
  // A non-positive cell count means no buffer at all.
  plan.bufferBytes = cells > 0 ? static_cast<uint64_t>(cells) * sizeof(float) : 0;
  return plan;
}

std::string megabytesText(uint64_t bytes) {
  // Ten million bytes and up are shown as whole decimal megabytes, truncated (12,345,678 gives
  // "12"); below that, three significant digits.
  if (bytes >= 10000000) return std::to_string(bytes / 1000000);
  return generalNumber(static_cast<double>(bytes) / 1.0e6, 3);
}

Status checkRecordBudget(uint64_t bytes, uint64_t budget) {
  // A need equal to the budget is accepted.
  if (bytes <= budget) return Status::ok();
  return Status::error(StatusKind::TooLarge,
                       base::TrF("記録には {0} MB のメモリが必要です（上限 {1} MB）。記録頻度の値を大きくして間引くか、"
                                 "記録時間を短くしてください。",
                                 megabytesText(bytes), megabytesText(budget)));
}

SimulationRun::SimulationRun(Machine& machine, RecordBuffer& buffer, RunReporter& reporter,
                             const compiler::CompileResult& program)
    : machine(machine), buffer(buffer), out(reporter), program(program) {}

Status SimulationRun::readRunSettings() {
  RunSettings& settings = inputs.settings;
  const Result<ParsedSettings> parsed = parseSettings(settings);
  if (!parsed) return parsed.status();

  const float p = parsed->period;
  if (parsed->raised) {
    // The field text is rewritten as well, so the value shown matches the one used.
    settings.period = "0.1";
    out.message(base::TrF("最小周期は{0}ミリ秒です", settings.period));
  }
  params.period = p;
  // A provisional dt in seconds; prepareRun replaces it with one derived from the unit's tick
  // count.
  machine.dt = p * 0.001f;
  machine.stepCount = 0;

  params.thin = parsed->thin;
  const float r = parsed->recTime;
  params.recTime = r;
  // blockTime is capped at 0.8 s. For recTime 2 and 2000 dots, blockRows is trunc(0.4 × 2000) =
  // 800.
  params.blockTime = r <= 0.8f ? r : 0.8f;
  params.dots = dotsFor(*parsed);
  params.blockRows = truncToInt(params.blockTime / r * static_cast<float>(params.dots));
  out.log("par.record=" + generalNumber(r, 6));
  out.log("par.dots=" + std::to_string(params.dots));

  for (const ParameterValue& entry : inputs.parameters) {
    int cell = -1;
    for (const compiler::Symbol& symbol : program.symbols) {
      // Only Const symbols match; the first symbol with the name wins.
      if (symbol.kind == compiler::SymbolKind::Const && symbol.name == entry.name) {
        cell = codeCell(symbol.code, 'c');
        break;
      }
    }
    // An unknown parameter is logged and skipped, and the run goes on with the compiled value.
    if (cell < 0) {
      out.logProblem("ERROR in getNumConstByStr()");
      continue;
    }
    // Entries are applied in order, so a later entry for the same constant wins.
    machine.ConstTable[static_cast<std::size_t>(cell)] = entry.value;
  }
  return Status::ok();
}

Status SimulationRun::getNumConstByStr() {
  Status status = readRunSettings();
  if (!status) out.message(status.message());
  return status;
}

Status SimulationRun::prepareRun() {
  // The run state is cleared first, so the settings and initial values written next are not wiped.
  machine.clearRunState();
  frames.clear();
  unitCodeText.clear();
  recordCells.clear();
  recordNames.clear();
  stepLimit = 0;

  if (Status status = readRunSettings(); !status) return status;

  for (const std::string& line : program.InitList) {
    const std::optional<InitialValue> entry = parseInitialValue(line);
    const std::optional<double> value = entry ? fieldValue(entry->value) : std::nullopt;
    // A line without a readable cell or value is logged and skipped, not fatal.
    if (!value) {
      out.logProblem("ERROR in init: " + line);
      continue;
    }
    machine.SignalTable[static_cast<std::size_t>(entry->cell)] = static_cast<float>(*value);
    out.log("init V[" + std::to_string(entry->cell) + "]=" + std::string(entry->value));
  }

  float p = params.period;
  // Periods outside 0.1..160 ms are clamped, and the setting text is rewritten to one decimal.
  if (p < kMinPeriodMs || p > kMaxPeriodMs) {
    p = stepPeriodFor(p);
    inputs.settings.period = fixedNumber(p, 1);
    out.message(base::TrF("演算周期が範囲を超えていますので{0}ms とします", fixedNumber(p, 1)));
  }
  params.stepPeriod = p;
  params.periodCount = truncToInt(p * 400.0f);
  // dt comes from whole 2.5 µs ticks: 1 ms gives 400 ticks and exactly 0.001 s, and 0.1234 ms
  // gives trunc(49.36) = 49 ticks, about 0.1225 ms. The step limit below still uses p itself.
  machine.dt = static_cast<float>(params.periodCount * kPeriodUnitSeconds);
  stepLimit = stepsFor(params.recTime, p);

  if (!machine.loadCode()) return Status::error(StatusKind::BadData, machine.faultMessage());

  // Filters are designed after readRunSettings, so they use the parameter values written into
  // ConstTable.
  for (int kind = kFirstBiquad; kind <= kLastBiquad; ++kind) {
    if (!designAllBiquads(kind)) {
      out.message(base::Tr("error: 2次フィルタの設定ができません"));
      return Status::error(StatusKind::BadData, "error Biquad");
    }
  }

  if (Status status = loadDataFiles(); !status) {
    return Status::error(status.kind(), base::Tr("ファイルデータアクセスにエラーが発生しました"));
  }

  std::optional<std::string> unit = engine::unitCodeText(program.ExecCodeText);
  if (!unit) {
    out.message(base::Tr("実行コードに矛盾があります"));
    return Status::error(StatusKind::Internal, "error CODE");
  }
  unitCodeText = std::move(*unit);
  out.log(unitCodeText);

  return lookUpRecordVariables();
}

Status SimulationRun::designAllBiquads(int filterCode) {
  const std::string_view text = program.ExecCodeText;
  for (std::size_t at = findCallWord(text, filterCode, 0); at != std::string_view::npos;
       at = findCallWord(text, filterCode, at + kOperationWordLength)) {
    const FilterCall call = filterCallAt(text, at);
    auto refuse = [&](const std::string& text) {
      out.message(text);
      return Status::error(StatusKind::BadData, text);
    };
    // Every call must take both operands from pushed constants and name a readable base. The first
    // call that fails ends the design with a message box.
    if (call.frequency < 0 || call.damping < 0 || call.base < 0) {
      return refuse(base::Tr("2次フィルタの引数の与え方には制約があります"));
    }
    // The negated comparison also rejects a NaN frequency.
    if (!(machine.ConstTable[static_cast<std::size_t>(call.frequency)] > 0.0f)) {
      return refuse(base::Tr("2次フィルタの固有周波数が未設定です"));
    }
    if (!designBiquad(machine, filterCode, call.frequency, call.damping, call.base)) {
      return refuse(base::Tr("2次フィルタの引数の与え方には制約があります"));
    }
    // Coefficient frames are kept only when the unit run button is down.
    if (inputs.unitRunButtonDown) frames.push_back(coefficientFrame(machine, call.base, "03"));
  }
  return Status::ok();
}

Status SimulationRun::loadDataFiles() {
  const int result = engine::loadDataFiles(machine, program.ExecCodeText, inputs.projectFolder, out, finPath);
  // 1 means success, 0 means not found, and any other value means bad data.
  if (result == 1) return Status::ok();
  // The reporter has the file's own message; this names the kind of failure.
  return Status::error(result == 0 ? StatusKind::NotFound : StatusKind::BadData, "データファイル");
}

Status SimulationRun::lookUpRecordVariables() {
  // Too many names fail before any lookup is done.
  if (inputs.recordNames.size() > static_cast<std::size_t>(kMaxRecordVariables)) {
    return Status::error(StatusKind::BadData,
                         base::TrF("記録できる信号は最大{0}個です", kMaxRecordVariables));
  }
  for (const std::string& name : inputs.recordNames) {
    int cell = -1;
    for (const compiler::Symbol& symbol : program.symbols) {
      // The first Var symbol with this name and a valid signal cell is used. The same name asked
      // twice is recorded twice.
      if (symbol.kind == compiler::SymbolKind::Var && symbol.name == name && (cell = codeCell(symbol.code, 'v')) >= 0) break;
    }
    if (cell < 0) return Status::error(StatusKind::NotFound, base::TrF("信号 {0} はこのプログラムにありません", name));
    recordCells.push_back(cell);
    recordNames.push_back(name);
  }
  return Status::ok();
}

Status SimulationRun::allocRecordBuffer(int dots) {
  const auto columns = static_cast<int64_t>(std::min<std::size_t>(inputs.recordNames.size(), kMaxRecordVariables)) + 1;
  const int64_t need = recordBufferCells(dots, stepLimit, params.thin, inputs.recordNames.size());
  rowCapacity = 0;
  // With no cells needed the buffer is released and rowCapacity stays 0, so runFor records no
  // rows.
  if (need <= 0) {
    buffer.release();
    return Status::ok();
  }
  const auto cells = static_cast<std::size_t>(need);
  // The buffer only grows. A capacity that is large enough is reused without a memory check.
  if (buffer.capacity() < cells) {
    // Only half of the reported free memory is offered. If free memory cannot be found, reserve
    // alone decides.
    if (const std::optional<uint64_t> free = freeMemory(); free) {
      const uint64_t half = *free / 2;
      out.log("mAvail=" + std::to_string(half));
      if (half / sizeof(float) < cells) {
        const std::string text = base::Tr("メモリが足りません。記録パラメータを見直してください。");
        out.message(text);
        return Status::error(StatusKind::TooLarge, text);
      }
    }
    if (!buffer.reserve(cells)) {
      const std::string text = base::Tr("メモリの確保に失敗しました");
      out.message(text);
      return Status::error(StatusKind::TooLarge, text);
    }
    out.log("size=" + std::to_string(need));
  }
  // Capacity comes from the buffer's actual size, which may hold more rows than were asked for.
  rowCapacity = buffer.capacity() / static_cast<std::size_t>(columns);
  return Status::ok();
}

Status SimulationRun::begin() {
  out.clearLog();
  runState = RunState::idle;
  rows = 0;
  stopRequested = false;
  finOpened = false;
  finLinesRead = 0;
  if (Status status = prepareRun(); !status) {
    out.message(status.message());
    runState = RunState::failed;
    return status;
  }
  // stepsFor returns 2^33 for very long runs, and that ends up here.
  if (stepLimit > std::numeric_limits<uint32_t>::max()) {
    const std::string text = base::Tr("記録時間が演算周期に比べて長すぎます（演算回数が4294967295回を超えます）");
    out.message(text);
    runState = RunState::failed;
    return Status::error(StatusKind::TooLarge, text);
  }
  if (Status status = allocRecordBuffer(params.dots); !status) {
    out.message(base::Tr("メモリが足りません"));
    runState = RunState::failed;
    return status;
  }
  out.status(0, base::Tr("シミュレーションを実施します"));
  // A countdown of 1 makes the first step a recorded row.
  thinCountdown = 1;
  runState = RunState::ready;
  return Status::ok();
}

bool SimulationRun::openFinInput() {
  finOpened = true;
  // Without Fin slots no file is opened and the run needs none.
  if (machine.fin.slotCount() == 0) return true;
  if (!finReader.open(finPath)) {
    failRun(base::TrF("error q03：ファイル \"{0}\" を開くことができません", finPath));
    return false;
  }
  // The first line is the header. It is read and then overwritten by the first data row.
  if (!finReader.next(finLine)) {
    failRun(finReader.lineTooLong() ? finLineTooLong(finPath, 0) : std::string(base::Tr("ファイルデータがありません")));
    return false;
  }
  return true;
}

// One data line is read per step, before that step runs, and each slot's column goes into
// fin.values.
bool SimulationRun::readFinRow() {
  if (!finReader.next(finLine)) {
    if (finReader.lineTooLong()) {
      failRun(finLineTooLong(finPath, finLinesRead + 1));
    } else {
      failRun(base::TrF("ファイルデータが{0}行しかありません\nデータの追加または記録時間の短縮を検討してください",
                        finLinesRead));
    }
    return false;
  }
  ++finLinesRead;
  FinInput& fin = machine.fin;
  for (int slot = 0; slot < fin.slotCount(); ++slot) {
    const int column = fin.columnOfSlot[static_cast<std::size_t>(slot)];
    double value = 0.0;
    if (!fieldNumber(finLine, column, value)) {
      // Columns are counted from 0 inside the program but shown counting from 1.
      failRun(base::TrF("{0}の {1}行目 {2}番目の数を読めません\n{3}", finPath, finLinesRead, column + 1,
                        lineForMessage(finLine)));
      return false;
    }
    fin.values[static_cast<std::size_t>(slot)] = static_cast<float>(value);
  }
  return true;
}

void SimulationRun::failRun(const std::string& text) {
  out.message(text);
  // The Fin file is closed so that a failed run does not keep it open.
  finReader.close();
  runState = RunState::failed;
}

void SimulationRun::finishLoop() {
  out.log("gTimeCount=" + std::to_string(machine.stepCount));
  out.status(1, statusText());
  finReader.close();
}

RunState SimulationRun::runFor(uint64_t maxSteps) {
  // The stepping flag is set inside a chunk and while progress() runs, so a call made from within
  // either returns without running steps.
  if (stepping) return runState;
  if (runState == RunState::ready) {
    if (!openFinInput()) return runState;
    runState = RunState::running;
  }
  if (runState != RunState::running) return runState;
  // A stop takes effect only at the start of a chunk, never in the middle of one.
  if (stopRequested) {
    finishLoop();
    runState = RunState::stopped;
    return runState;
  }
  stepping = true;

  // Locals for the loop, so nothing but the step itself touches memory the
  // compiler must reload.
  const bool finInput = machine.fin.slotCount() > 0;
  const std::size_t columns = recordCells.size() + 1;
  const int* cellsToRecord = recordCells.data();
  const std::size_t recordCount = recordCells.size();
  float* const rowsBase = buffer.data();
  const uint32_t thin = static_cast<uint32_t>(params.thin);
  uint32_t countdown = thinCountdown;
  std::size_t row = static_cast<std::size_t>(rows);
  const uint64_t left = stepLimit - machine.stepCount;
  // A chunk never steps past the step limit.
  const uint64_t end = machine.stepCount + (maxSteps < left ? maxSteps : left);
  bool faulted = false;

  while (machine.stepCount < end) {
    // A Fin failure has already failed the run through failRun. The loop ends without a fault
    // message, and the state is not set to finished.
    if (finInput && !readFinRow()) break;
    if (!machine.runStep()) {
      faulted = true;
      break;
    }
    // Every thin-th step fills a row. Rows beyond rowCapacity are dropped, but the steps still
    // run.
    if (--countdown == 0) {
      countdown = thin;
      if (row < rowCapacity) {
        float* cells = rowsBase + row * columns;
        for (std::size_t j = 0; j < recordCount; ++j) {
          cells[j] = machine.SignalTable[static_cast<std::size_t>(cellsToRecord[j])];
        }
        ++row;
      }
    }
    // The count goes up only after a step completes, so on a fault stepCount is the index of the
    // step that failed.
    ++machine.stepCount;
  }

  thinCountdown = countdown;
  rows = static_cast<int>(row);
  stepping = false;
  if (faulted) {
    failRun(machine.faultMessage() + "\n" +
            base::TrF("ステップ {0} (t={1}ms) で停止しました", machine.stepCount,
                      generalNumber(static_cast<float>(machine.stepCount) * params.stepPeriod, 6)));
  } else if (runState == RunState::running && machine.stepCount >= stepLimit) {
    finishLoop();
    runState = RunState::finished;
  }
  return runState;
}

RunState SimulationRun::simulate() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kReportEvery = std::chrono::milliseconds(16);
  constexpr auto kChunkTarget = std::chrono::microseconds(2000);
  // Chunk size adapts: under 1 ms it doubles, up to 2^24 steps; over 4 ms it halves, down to 1
  // step.
  uint64_t chunk = 256;
  Clock::time_point lastReport = Clock::now();
  for (;;) {
    const Clock::time_point start = Clock::now();
    const RunState now = runFor(chunk);
    // Returns on finished, failed or stopped. A stop requested through progress() shows up on the
    // next runFor.
    if (now != RunState::running) return now;
    const Clock::time_point done = Clock::now();
    // Chunks of about 2 ms: short enough to answer a stop at once, long
    // enough that the clock costs nothing per step.
    if (done - start < kChunkTarget / 2 && chunk < (uint64_t{1} << 24)) chunk *= 2;
    else if (done - start > kChunkTarget * 2 && chunk > 1) chunk /= 2;
    if (done - lastReport >= kReportEvery) {
      lastReport = done;
      // The stepping flag makes any runFor called from within the reporter return without
      // stepping.
      stepping = true;  // the reporter may run the event loop: no steps from in there
      const bool goOn = out.progress(progressFraction());
      stepping = false;
      if (!goOn) requestStop();
    }
  }
}

RunState SimulationRun::runSimulation() {
  // If begin() fails, the state is already failed and nothing is stepped.
  if (!begin()) return runState;
  return simulate();
}

double SimulationRun::progressFraction() const {
  // A run with no steps counts as complete.
  if (stepLimit == 0) return 1.0;
  return static_cast<double>(machine.stepCount) / static_cast<double>(stepLimit);
}

std::string SimulationRun::statusText() const {
  const float ms = static_cast<float>(machine.stepCount) * params.stepPeriod;
  // The number shown before "step" is the count of recorded rows.
  return "t=" + durationText(ms) + " (" + std::to_string(rows) + "step)";
}

RecordingDescription SimulationRun::recording() const {
  RecordingDescription description;
  description.buffer = buffer.data();
  description.columns = static_cast<int>(recordCells.size()) + 1;
  // One row spans thin steps of dt, so thin 10 with dt 0.001 gives 0.01 s.
  description.timeStep = static_cast<float>(params.thin) * machine.dt;
  description.recordTime = params.recTime;
  description.recordLength = params.dots > 0 ? params.dots : 0;
  // Rows beyond the laid-out length are not shown, and a negative dots value shows nothing.
  description.available = std::min(rows, description.recordLength);
  description.title = base::N_("シミュレーション結果");  // shown through Tr; kept as is in exported files
  description.names = recordNames;
  description.simulation = true;
  return description;
}

}  // namespace orvex::engine
