/*
 * Plays the unit as a state machine driven entirely from outside. receive parses frames and
 * dispatches each one through actOn, which fills the X, Y and Z tables, the address table, the
 * code text, the period and the record rate, or changes the flash state. advance runs machine
 * steps paced against the time it is given and appends live records to output. The caller drains
 * output with takeOutput. powerUp is meant to run once before everything else, and may replay a
 * stored stream through the same actOn path the PC uses.
 */
#include "unit/virtual_unit.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "device/device_info.h"
#include "device/fake_unit.h"
#include "engine/code_words.h"

namespace orvex::unit {

namespace {

// One period count lasts this many unit seconds. A cycle lasts period*kTickSeconds/speed wall
// seconds, so the default period of 400 gives 1 ms, or 0.5 ms at speed 2.
constexpr double kTickSeconds = 2.5e-6;
// Cycles run in one advance() before the server gets to read and write again.
constexpr std::uint64_t kCyclesPerBatch = 5000;
// A unit that falls this far behind (a stopped process, a slow machine) does
// not race to catch up: it carries on from now.
constexpr double kMaxLagSeconds = 0.5;
// With cutRecords set, each record whose running count is a multiple of this (the 7th, the 14th
// and so on) loses its last 5 bytes.
constexpr int kCutEvery = 7;

// Accepts 1 to 8 hex digits in either case. Eight digits at most cannot overflow 32 bits. For
// example, "1F" gives 31. On failure value may already be partly written.
bool hexValue(std::string_view text, std::uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return true;
}

// Uppercase hex, zero-padded to at least the given number of digits. For example, hex(0x2A, 3)
// gives "02A".
std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string floatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

// An empty log sink becomes a no-op, so later calls never need to check it. A speed that is zero,
// negative or NaN (which fails >0) becomes 1, because cycle lengths divide by it.
VirtualUnit::VirtualUnit(UnitOptions opts, Log logSink) : options(std::move(opts)), log(std::move(logSink)) {
  if (!log) log = [](const std::string&) {};
  if (!(options.speed > 0)) options.speed = 1.0;
}

Status VirtualUnit::powerUp(double now) {
  if (options.flashPath.empty()) return Status::ok();
  // Without a flash path the flash state stays default and nothing runs. A load failure is
  // returned to the caller.
  Result<FlashState> loaded = loadFlash(options.flashPath);
  if (!loaded) return loaded.status();
  flashState = std::move(*loaded);
  if (flashState.stdAlone == 0 || flashState.stream.empty()) return Status::ok();
  log("stand-alone start: running the stored program (" + std::to_string(flashState.stream.size()) + " frames)");
  for (const std::string& text : flashState.stream) {
    // Each stored text gets a fresh parser, so a half frame in one text cannot join the next.
    // Frames go straight to actOn, without the saveCmd handling that receive applies.
    for (const UnitFrame& frame : FrameParser().feed(text)) actOn(frame, now);
  }
  // A ROM write stores the stream with live records off; a unit running by
  // itself still shows a PC that attaches what it does.
  if (recordRate == 0) recordRate = 10;
  // The replayed stream may already have started the program with "L1", and startProgram also
  // returns early when running.
  if (!isRunning) startProgram(now);
  return Status::ok();
}

void VirtualUnit::connectionChanged() { parser.reset(); }

void VirtualUnit::receive(std::string_view bytes, double now) {
  // Stored so that a slow information reply is timed from this receive.
  clock = now;
  for (const UnitFrame& frame : parser.feed(bytes)) {
    // Garbage is only counted and logged. It never reaches actOn and is never saved.
    if (frame.kind == UnitFrame::Kind::garbage) {
      ++malformed;
      log("malformed: " + std::to_string(frame.argument.size()) + " bytes that start no frame skipped");
      continue;
    }
    if (options.verbose) log("rx " + frame.text);
    // While a stream is being saved, every frame is both stored and acted on at once. The end mark
    // closes the stream and is not stored.
    if (saving) {
      if (frame.kind == UnitFrame::Kind::endMark) {
        saving = false;
        streamComplete = true;
        log("command stream received (" + std::to_string(savedStream.size()) + " frames)");
        continue;
      }
      savedStream.push_back(frame.text);
    }
    if (frame.kind == UnitFrame::Kind::endMark) {
      log("end mark outside a stored stream ignored");
      continue;
    }
    actOn(frame, now);
  }
}

// Counts into malformed and logs at most the first 40 characters of the frame.
void VirtualUnit::reject(const UnitFrame& frame, const std::string& why) {
  ++malformed;
  log("malformed frame " + frame.text.substr(0, 40) + ": " + why);
}

void VirtualUnit::actOn(const UnitFrame& frame, double now) {
  // Counts every dispatched frame, including ones later rejected and ones replayed from flash.
  ++taken;
  const std::string& arg = frame.argument;
  std::uint32_t value = 0;
  switch (frame.command) {
    case 'i':
      if (!arg.empty()) return reject(frame, "takes no argument");
      // A new download stops the program and clears the code, the tables and the address table.
      // Period, record rate and flash are left as they are.
      if (isRunning) stopProgram("download started");
      clearDownload();
      return;
    case '+':
      if (arg.empty() || arg.size() > 80) return reject(frame, "code piece of 1 to 80 characters expected");
      // Pieces add up in arrival order. startProgram converts the whole concatenation.
      codeText += arg;
      return;
    case 'x':
    case 'y':
    case 'z':
      memoryFrame(frame, now);
      return;
    case '*':
      addressFrame(frame);
      return;
    case 'a':
      if (arg.size() != 3 || !std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return reject(frame, "three decimal digits expected");
      }
      analogue = std::stoi(arg);
      return;
    case 'd':
      configText = arg;
      return;
    case 'g':
      if (arg.size() != 2 || !hexValue(arg, value)) return reject(frame, "two hex digits expected");
      // Two hex digits. "0A" means one record every 10 cycles, and "00" turns live records off.
      recordRate = static_cast<int>(value);
      return;
    case 'p':
      // Four hex digits, nonzero. For example, "0190" is 400 counts, a 1 ms cycle.
      if (arg.size() != 4 || !hexValue(arg, value) || value == 0) return reject(frame, "a period of 1..FFFF expected");
      period = static_cast<int>(value);
      if (isRunning) {
        // The new period counts from the next cycle.
        machine.dt = static_cast<float>(period * kTickSeconds);
        // runStart is moved so the cycles already run count as elapsed under the new period, and
        // the target does not jump. With stepCount 1000, period 800 and speed 1, runStart = now -
        // 2 s, giving a target of 1001.
        runStart = now - machine.stepCount * period * kTickSeconds / options.speed;
      }
      return;
    case 'L':
      if (arg == "1") return startProgram(now);
      if (arg == "0") return stopProgram("stopped by the PC");
      return reject(frame, "\"1\" or \"0\" expected");
    case 'f':
      if (arg != "C") return reject(frame, "\"C\" expected");
      return;
    case '?':
      if (arg != "c480020") return reject(frame, "unknown request");
      // Live records would mix with the reply the PC reads as one text.
      quietForInfo = true;
      return;
    case '%':
      // specialFrame and eraseFrame log their own results and return false only for an argument
      // they do not recognise.
      if (!specialFrame(frame)) reject(frame, "unknown request");
      return;
    case 'E':
      if (!eraseFrame(frame)) reject(frame, "unknown erase step");
      return;
    default:
      return reject(frame, "unknown command");
  }
  (void)now;
}

// The argument is a 3-digit hex address, a 2-digit hex count, then 8 hex digits per word, each
// word being the bit pattern of a float.
bool VirtualUnit::memoryFrame(const UnitFrame& frame, double) {
  const std::string& arg = frame.argument;
  std::uint32_t address = 0, count = 0;
  if (arg.size() < 5 || !hexValue(std::string_view(arg).substr(0, 3), address) ||
      !hexValue(std::string_view(arg).substr(3, 2), count)) {
    reject(frame, "address and count expected");
    return false;
  }
  // A filter's five coefficients come with "03" (load) or "05" (reload).
  const std::uint32_t words = frame.command == 'z' && (count == 3 || count == 5) ? 5 : count;
  // The length must match exactly, and address+words must stay within the table so the copy cannot
  // run past it.
  if (words == 0 || arg.size() != 5 + 8 * words || address + words > engine::kTableCells) {
    reject(frame, "length does not match " + std::to_string(words) + " words at " + hex(address, 3));
    return false;
  }
  std::array<float, engine::kTableCells>& table =
      frame.command == 'x' ? machine.SignalTable : (frame.command == 'y' ? machine.ConstTable : machine.InternalTable);
  // Every word is parsed before any is copied, so a bad word leaves the table untouched.
  std::vector<float> values;
  for (std::uint32_t i = 0; i < words; ++i) {
    std::uint32_t bits = 0;
    if (!hexValue(std::string_view(arg).substr(5 + 8 * i, 8), bits)) {
      reject(frame, "word " + std::to_string(i) + " is not hex");
      return false;
    }
    values.push_back(std::bit_cast<float>(bits));
  }
  std::copy(values.begin(), values.end(), table.begin() + address);
  // While running, each change is logged with the cycle from which it applies.
  if (isRunning) {
    std::string text;
    for (float v : values) text += " " + floatText(v);
    log(std::string(1, frame.command) + "[" + hex(address, 3) + "] from cycle " + std::to_string(machine.stepCount) +
        ":" + text);
  }
  return true;
}

bool VirtualUnit::addressFrame(const UnitFrame& frame) {
  const std::string& arg = frame.argument;
  std::uint32_t start = 0, count = 0;
  // 29 characters: 3 for the start, 2 for the count, then eight 3-digit entries. Count must be 8
  // and start+8 at most 32, so 0x018 is the highest start.
  if (arg.size() != 29 || !hexValue(std::string_view(arg).substr(0, 3), start) ||
      !hexValue(std::string_view(arg).substr(3, 2), count) || count != 8 || start + 8 > kAddressEntries) {
    reject(frame, "eight entries within the 32-entry table expected");
    return false;
  }
  std::array<std::uint16_t, 8> entries{};
  for (std::size_t i = 0; i < 8; ++i) {
    std::uint32_t entry = 0;
    if (!hexValue(std::string_view(arg).substr(5 + 3 * i, 3), entry)) {
      reject(frame, "entry " + std::to_string(i) + " is not hex");
      return false;
    }
    entries[i] = static_cast<std::uint16_t>(entry);
  }
  // Entries are parsed first and copied afterwards. writeRecord skips entries of 0.
  std::copy(entries.begin(), entries.end(), addresses.begin() + start);
  return true;
}

bool VirtualUnit::specialFrame(const UnitFrame& frame) {
  const std::string& arg = frame.argument;
  if (arg == "info") {
    // noInfo clears the quiet flag, so live records resume although no reply ever comes.
    if (options.faults.noInfo) {
      quietForInfo = false;
      log("information request left unanswered (fault no-info)");
    } else if (options.faults.slowInfoMs > 0) {
      // The reply is sent by the first advance at or after infoDue. For example, with 300 ms it
      // comes 0.3 s after this receive.
      infoDue = clock + options.faults.slowInfoMs / 1000.0;
    } else {
      sendInfo();
    }
    return true;
  }
  if (arg == "saveCmd") {
    saving = true;
    streamComplete = false;
    savedStream.clear();
    log("storing the command stream that follows");
    return true;
  }
  // "testErase" followed by exactly five hex digits (14 characters) writes like "writeCmd". The
  // address is only logged.
  const bool test = arg.size() == 14 && arg.rfind("testErase", 0) == 0;
  std::uint32_t testAddress = 0;
  if (arg == "writeCmd" || (test && hexValue(std::string_view(arg).substr(9), testAddress))) {
    if (!streamComplete) {
      log(arg + ": no complete command stream to write (saveCmd ... ~~~~~~~~ missing)");
      return true;
    }
    // The sum is every frame text plus 8 bytes for the end mark. For example, frames of 10 and 20
    // bytes give 38.
    long bytes = 8;  // the end mark is stored with the stream
    for (const std::string& text : savedStream) bytes += static_cast<long>(text.size());
    // The write is refused if the command area would end past this fixed limit.
    const bool fits = flashState.addrCMD() + static_cast<std::uint32_t>(bytes) <= 0x08100000u;
    if (!fits) {
      log(arg + ": the command area is full; nothing written");
      return true;
    }
    // A single frame containing CR or LF refuses the whole write.
    for (const std::string& text : savedStream) {
      if (text.find_first_of("\r\n") != std::string::npos) {
        log(arg + ": the stream holds a line break; nothing written");
        return true;
      }
    }
    // The stored stream is replaced while the byte and write counters keep adding up.
    flashState.stream = savedStream;
    flashState.commandBytes += bytes;
    flashState.tableWrites += 1;
    // A second write needs a new saveCmd and end mark first.
    streamComplete = false;
    if (test) log("test write at " + hex(testAddress, 5));
    log("flash: stored " + std::to_string(savedStream.size()) + " frames, " + std::to_string(bytes) + " bytes");
    storeFlash();
    return true;
  }
  if (arg == "setSW 1" || arg == "setSW 0") {
    flashState.stdAlone = arg.back() == '1' ? 1 : 0;
    flashState.switchWrites += 1;
    log(std::string("flash: stand-alone ") + (flashState.stdAlone ? "on" : "off"));
    storeFlash();
    return true;
  }
  return false;
}

bool VirtualUnit::eraseFrame(const UnitFrame& frame) {
  const std::string& arg = frame.argument;
  // One erase step clears the stored stream and its byte count. The other two clear the write
  // counters and the stand-alone switch.
  if (arg == "20131013") {
    flashState.commandBytes = 0;
    flashState.stream.clear();
  } else if (arg == "20131010" || arg == "20131008") {
    flashState.switchWrites = 0;
    flashState.tableWrites = 0;
    flashState.stdAlone = 0;
  } else {
    return false;
  }
  log("flash: erase step " + arg);
  storeFlash();
  return true;
}

void VirtualUnit::storeFlash() {
  if (options.flashPath.empty()) return;
  // Without a flash path, changes stay in memory. A save failure is logged, not returned.
  if (Status saved = saveFlash(options.flashPath, flashState); !saved) log("flash file not written: " + saved.message());
}

void VirtualUnit::clearDownload() {
  codeText.clear();
  machine.SignalTable.fill(0.0f);
  machine.ConstTable.fill(0.0f);
  machine.InternalTable.fill(0.0f);
  addresses.fill(0);
}

void VirtualUnit::startProgram(double now) {
  if (isRunning) return;
  // One leading backslash is dropped before conversion.
  std::string_view text = codeText;
  if (!text.empty() && text.front() == '\\') text.remove_prefix(1);
  if (text.empty()) {
    log("start refused: no program downloaded");
    return;
  }
  const int words = engine::convertExecCode(text, machine.CodeWords);
  // A negative result is a failure. Zero words is accepted only when the remaining text begins
  // with another backslash. On failure CodeWords is left holding only the end mark.
  if (words < 0 || (words == 0 && text.front() != '\\')) {
    log("start refused: the downloaded code does not convert (" + std::to_string(words) + ")");
    machine.CodeWords = {engine::kEndMark};
    return;
  }
  // The branch padding comes from the revision's device info and must be set before loadCode.
  machine.branchPad = device::deviceInfoForRevision(options.revision).branchPad;
  if (!machine.loadCode()) {
    log("start refused: " + machine.faultMessage());
    return;
  }
  // dt is unit time per cycle and is not scaled by speed, which only affects wall-clock pacing.
  machine.dt = static_cast<float>(period * kTickSeconds);
  machine.stepCount = 0;
  machine.timeCell = 0.0f;
  machine.EvalStack.fill(0.0f);
  machine.fftScratch.fill(0.0f);
  machine.faultCode = engine::FaultCode::none;
  // Every start draws the same random numbers, as a unit does after power-up.
  machine.randomState = engine::Machine{}.randomState;
  isRunning = true;
  // With runStart = now, the first advance targets floor(0)+1 = 1, so cycle 0 runs at once.
  runStart = now;
  // Period counts times 0.0025 gives milliseconds, so 400 shows as 1 ms.
  log("program started: " + std::to_string(words) + " words, period " + floatText(period * 0.0025f) +
      " ms, live record every " + std::to_string(recordRate) + " cycles");
}

void VirtualUnit::stopProgram(const std::string& why) {
  // Stopping keeps stepCount, the tables and the code, and does nothing when already stopped.
  if (!isRunning) return;
  isRunning = false;
  log("program stopped after " + std::to_string(machine.stepCount) + " cycles (" + why + ")");
}

void VirtualUnit::sendInfo() {
  const device::DeviceInfo flags = device::deviceInfoForRevision(options.revision);
  device::FakeUnit::ReplyFields fields;
  fields.revision = options.revision;
  fields.model = options.model;
  fields.exId = options.board;
  fields.gMode = isRunning ? 1 : 0;
  // The flash addresses depend on whether the revision uses the old flash map.
  fields.addrSW = flashState.addrSW(flags.oldFlashMap);
  fields.addrTBL = flashState.addrTBL(flags.oldFlashMap);
  fields.addrCMD = flashState.addrCMD();
  fields.stdAlone = flashState.stdAlone;
  output += device::FakeUnit::makeInfoReply(fields);
  quietForInfo = false;
}

void VirtualUnit::writeRecord(std::uint16_t duty) {
  if (quietForInfo) return;
  // Above the limit each record is dropped and counted, and only the first drop is logged.
  if (output.size() > kOutputLimit) {
    if (dropped++ == 0) log("the PC does not read: live records dropped");
    return;
  }
  std::vector<std::uint32_t> values;
  for (std::uint16_t address : addresses) {
    if (address == 0) continue;
    // Each nonzero entry is masked to 12 bits and sends that Signal cell's float bits, in table
    // order.
    values.push_back(std::bit_cast<std::uint32_t>(machine.SignalTable[address & 0xFFF]));
  }
  std::string record = device::FakeUnit::makeLiveRecord(machine.stepCount, duty, values);
  ++recordsWritten;
  // Noise is 1 to 8 printable characters between '%' and 'z', placed in front of the record. The
  // fixed seed of noise makes runs repeat.
  if (options.faults.garbageRate > 0 &&
      std::uniform_real_distribution<double>(0.0, 1.0)(noise) < options.faults.garbageRate) {
    const int n = std::uniform_int_distribution<int>(1, 8)(noise);
    for (int i = 0; i < n; ++i) output.push_back(static_cast<char>(std::uniform_int_distribution<int>('%', 'z')(noise)));
  }
  if (options.faults.cutRecords && recordsWritten % kCutEvery == 0) record.resize(record.size() - 5);
  output += record;
}

void VirtualUnit::advance(double now) {
  clock = now;
  // A late information reply goes out on the first advance at or after its due time, even when no
  // program runs.
  if (infoDue >= 0 && now >= infoDue) {
    infoDue = -1;
    sendInfo();
  }
  if (!isRunning) return;
  const double cycleSeconds = period * kTickSeconds / options.speed;
  // More than 0.5 s behind, runStart is moved so the target becomes stepCount+1. One cycle runs
  // and pacing resumes from now.
  if ((now - runStart) - machine.stepCount * cycleSeconds > kMaxLagSeconds) {
    runStart = now - machine.stepCount * cycleSeconds;
  }
  // The cycle number due now, plus one. With 3.5 ms elapsed and 1 ms cycles, floor(3.5)+1 = 4, so
  // steps 0 to 3 run.
  const auto target = static_cast<std::uint64_t>(std::floor((now - runStart) / cycleSeconds)) + 1;
  std::uint64_t ran = 0;
  // A batch ends at the target, after 5000 cycles, or when a fault stops the program. The rest
  // waits for the next advance.
  while (isRunning && machine.stepCount < target && ran < kCyclesPerBatch) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = machine.runStep();
    const auto cost = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
      log("fault in cycle " + std::to_string(machine.stepCount) + ": " + machine.faultMessage());
      stopProgram("fault");
      return;
    }
    // The measured wall time of the step, in 2.5 us ticks and clamped to 16 bits, is sent as the
    // record's duty. For example, 50 us gives 20.
    const double ticks = std::min(cost / kTickSeconds, 65535.0);
    // Checked before the increment, so with rate 10 records carry cycles 0, 10, 20 and so on.
    if (recordRate > 0 && machine.stepCount % static_cast<std::uint32_t>(recordRate) == 0) {
      writeRecord(static_cast<std::uint16_t>(ticks));
    }
    ++machine.stepCount;
    ++ran;
  }
}

double VirtualUnit::nextDue(double now) const {
  double next = -1;
  // The time until cycle stepCount is due, clamped at 0. When both are pending, the earlier of
  // this and the late reply wins.
  if (isRunning) next = std::max(0.0, runStart + machine.stepCount * (period * kTickSeconds / options.speed) - now);
  if (infoDue >= 0) {
    const double info = std::max(0.0, infoDue - now);
    next = next < 0 ? info : std::min(next, info);
  }
  return next;
}

// Moves the buffer out and leaves output empty, so every byte is handed over once.
std::string VirtualUnit::takeOutput() { return std::exchange(output, {}); }

}  // namespace orvex::unit
