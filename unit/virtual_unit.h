// The Orvex-1 as orvexs-unit plays it: memories X, Y and Z (the tables of its
// own Machine), the address table of the graph variables, the downloaded
// code, the period and the live-record rate, the flash with the stored
// program and the stand-alone switch. It reads frames, runs the program in
// real time at the commanded period and writes live records and information
// replies into its output. No sockets and no clock of its own: the server
// hands it bytes and the time, so tests drive it with byte strings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "engine/machine.h"
#include "unit/flash_store.h"
#include "unit/frame_parser.h"

namespace orvex::unit {

// Faults the unit can be told to show.
struct UnitFaults {
  double garbageRate = 0;   // chance per live record of noise bytes in front of it
  bool cutRecords = false;  // every seventh live record loses its last bytes
  bool noInfo = false;      // the information request is never answered
  int slowInfoMs = 0;       // the information reply comes this late
  double unplugAfter = -1;  // seconds after start: the unit vanishes (server side)
};

struct UnitOptions {
  int revision = 40;         // firmware revision in the information reply
  std::string model = "01";  // characters 11-12 of the reply
  unsigned board = 0;        // extension board identifier ("EXID=")
  double speed = 1.0;        // unit time per wall-clock time
  std::string flashPath;     // empty: the flash lives in memory only
  UnitFaults faults;
  bool verbose = false;      // log every frame
};

class VirtualUnit {
 public:
  using Log = std::function<void(const std::string& line)>;

  static constexpr int kAddressEntries = 32;
  static constexpr std::size_t kOutputLimit = 1 << 20;  // bytes held for a slow reader

  VirtualUnit(UnitOptions options, Log log);

  // Reads the flash file; with stand-alone on and a stored program, the
  // program starts at `now` as after power-up.
  Status powerUp(double now);

  // Bytes from the PC, at wall-clock time `now` (seconds, any origin).
  void receive(std::string_view bytes, double now);
  // Runs the cycles due by `now` and writes their live records.
  void advance(double now);
  // Seconds from `now` until something is due (a cycle, a late reply);
  // negative when nothing is.
  double nextDue(double now) const;
  // What the unit has sent since the last call.
  std::string takeOutput();
  // A new connection: half a frame from the last one is forgotten.
  void connectionChanged();

  bool running() const { return isRunning; }
  std::uint32_t cycles() const { return machine.stepCount; }
  const engine::Machine& state() const { return machine; }
  const std::array<std::uint16_t, kAddressEntries>& addressTable() const { return addresses; }
  int rate() const { return recordRate; }
  int periodCount() const { return period; }
  const std::string& deviceConfig() const { return configText; }
  const FlashState& flash() const { return flashState; }
  long malformedFrames() const { return malformed; }
  long framesTaken() const { return taken; }
  long recordsDropped() const { return dropped; }

 private:
  void actOn(const UnitFrame& frame, double now);
  bool memoryFrame(const UnitFrame& frame, double now);
  bool addressFrame(const UnitFrame& frame);
  bool specialFrame(const UnitFrame& frame);
  bool eraseFrame(const UnitFrame& frame);
  void reject(const UnitFrame& frame, const std::string& why);
  void startProgram(double now);
  void stopProgram(const std::string& why);
  void clearDownload();
  void sendInfo();
  void writeRecord(std::uint16_t duty);
  void storeFlash();

  UnitOptions options;
  Log log;
  FrameParser parser;
  engine::Machine machine;
  std::array<std::uint16_t, kAddressEntries> addresses{};
  std::string codeText;
  int period = 400;      // 2.5 us units
  int recordRate = 0;    // one live record every so many cycles; 0: none
  int analogue = 0;
  std::string configText;
  bool isRunning = false;
  double runStart = 0;   // wall-clock time of cycle 0
  std::uint64_t due = 0; // cycles that should have run by now
  double infoDue = -1;   // a late information reply waits for this time
  double clock = 0;      // the time of the last receive or advance
  bool quietForInfo = false;  // an information request is in: no live records until its reply
  FlashState flashState;
  bool saving = false;   // between "saveCmd" and the end mark
  bool streamComplete = false;
  std::vector<std::string> savedStream;
  std::string output;
  std::mt19937 noise{12345};
  long recordsWritten = 0;
  long malformed = 0;
  long taken = 0;
  long dropped = 0;
};

}  // namespace orvex::unit
