// UnitSession: the command window's work without a window. It owns the link
// to the unit (real bridge or virtual unit), the CommandQueue through which
// every frame leaves, and what the unit said about itself. A window drives
// it: it calls openUnit once, pollInfo from a 500 ms timer while
// infoWaiting(), startDeviceRun / sendParameterChange / stopDeviceRun from
// the run buttons, and closeUnit at exit. Every line for the monitor goes to
// the sink the caller installs; every text a window shows comes back as
// data. Nothing here prints, asks or sleeps except through the pause given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n.h"
#include "base/status.h"
#include "compiler/device_config.h"
#include "device/command_queue.h"
#include "device/device_info.h"
#include "device/frames.h"
#include "device/receive_loop.h"
#include "device/usb_link.h"

namespace orvex::engine {
class Machine;
class SimulationRun;
}  // namespace orvex::engine

namespace orvex::device {

// Texts the windows show for the session's outcomes: catalogue ids, shown
// through base::Tr (the session's own outcomes come translated already).
inline constexpr const char* kQuestionCaption = "voridozuv";
inline constexpr const char* kNoUnitQuestion = base::N_(
    "USBにOrvex-1を検出できませんが、このままでも             \n\nプログラミングやシミュレーションを実行できます。"
    "             \n\n継続しますか？");
inline constexpr const char* kSimulationModeStatus = base::N_("シミュレーションモードで起動しました。");
inline constexpr const char* kAlreadyRunningQuestion = base::N_("Orvex-1は既に運転中です。\n\n停止しても良いですか？");
inline constexpr const char* kStopNotice = base::N_("運転を停止します");
inline constexpr const char* kPurgeFailed = "error in Purge2()";
inline constexpr const char* kStdAloneEnableCaption = base::N_("自動運転を有効にする(&Enable)");
inline constexpr const char* kStdAloneDisableCaption = base::N_("自動運転を無効にする(&Disable)");

inline constexpr const char* kRomWhileRunningQuestion =
    base::N_("Orvex-1運転中はROM化できません。\n\n停止しても良いですか？");
inline constexpr const char* kRomAgainNotice = base::N_("再度ROM化コマンドを実行してください");
inline constexpr const char* kEraseQuestion = base::N_(
    "フラッシュメモリ容量が不足しています。\n\nイレースしてください。             \n"
    "「はい」を押すとフラッシュメモリを消去します");
inline constexpr const char* kEraseDoneNotice =
    base::N_("フラッシュメモリを初期化しました。\n\nもういちどROM化操作を行ってください。");
inline constexpr const char* kStdAloneOnCaption = base::N_("自動運転を無効にする");
inline constexpr const char* kStdAloneOffCaption = base::N_("自動運転を有効する");
inline constexpr const char* kCommandFileName = "cmdFile.txt";

// "ROM化処理を始めます ... データ残 = <freeCmd>バイト ..."
std::string romWriteQuestion(std::int64_t freeCmd);
// "試験用ROM化処理を始めます ... 送信データ : #14%testErase<digits> ..."
std::string testRomWriteQuestion(std::string_view addressDigits);
// Room for a stream of cntCmd characters: cntCmd + 8 < freeCmd, freeTbl > 2, freeSw > 1.
bool romHasRoom(long cntCmd, const FlashUse& flash);

// One erase step and how long the unit needs before the next frame.
struct EraseStep {
  std::string frame;
  int waitMs = 0;
};
// 3000 ms after the first step, 1000 after the others; the old flash layout
// has a third area.
std::vector<EraseStep> eraseSteps(bool oldFlashMap);

inline constexpr int kInfoTimerMs = 500;
inline constexpr int kInfoPurposeShow = 0;
inline constexpr int kInfoPurposeRomWrite = 999;

struct OpenOutcome {
  bool unitPresent = false;
  std::string problem;       // why no unit was found, in the link's words
  bool askContinue = false;  // ask kNoUnitQuestion (Yes/No, kQuestionCaption); No closes the main window
  std::string statusText;    // status panel 1 now (kSimulationModeStatus without a unit)
  bool infoMenuEnabled = false;  // MenuInfo; MenuStdAlone and MenuWrite stay disabled without a unit
};

// One handled information reply: everything the windows show for it.
struct InfoOutcome {
  InfoReply reply;
  int purpose = kInfoPurposeShow;
  std::string statusText;            // main window status panel 1
  std::string stdAloneCaption;       // MenuStdAlone
  bool askStopRunningUnit = false;   // first reply with gMode set: ask kAlreadyRunningQuestion
  std::vector<std::string> summary;  // purpose 0: lines for the main window's message pane
};

struct InfoPoll {
  enum class State {
    waiting,   // nothing yet; poll again on the next tick
    taken,     // the reply came: outcome
    gaveUp,    // five ticks without a reply; the timer stops, nothing is shown
    failed,    // a reply came but could not be read, or the link failed: problem
  };
  State state = State::waiting;
  std::optional<InfoOutcome> outcome;
  Status problem;
  bool timerActive() const { return state == State::waiting; }
};

// What a device run downloads, as the run preparation leaves it.
struct DeviceRunRequest {
  std::vector<std::string> preparationFrames;  // the filters' "z" ... "03" frames, sent first
  std::string unitCode;                        // code text without data-file names
  std::vector<std::uint32_t> x, y, z;          // the three memories as bit patterns
  std::vector<std::uint16_t> addressTable;     // signal index of each recorded signal
  compiler::AnalogueSetup analogue;
  std::string deviceConfigFrame = "#00d";      // buildDeviceConfig(...).frame
  double periodMs = 1;                         // the period the steps are counted with
  bool recordingArmed = false;
  int thinning = 1;
  bool thinningEditZero = false;               // EditThin reads "0": no live records
  RecordTarget recordTarget;                   // where an armed recording goes
  std::function<void()> display;               // the display step, every tenth pass of the receive thread
  std::function<void()> startReceiver;         // called just before the start frame
  bool receiveThread = true;                   // false: the caller reads the link itself (a test on its own clock)
};

// Removes live records ("$", hex digits, blanks and commas) from the start
// of an information reply's text; returns the bytes removed.
std::size_t skipLiveRecords(std::string& text);

// Writes the lines, each ending in CR LF, to `path` (replaced whole).
Status writeCommandFile(const std::string& path, const std::vector<std::string>& lines);

// The request for the program a SimulationRun has prepared (prepareRun
// done, with the unit-run button down so its filter frames exist).
DeviceRunRequest deviceRunRequest(const engine::Machine& machine, const engine::SimulationRun& run,
                                  const compiler::DeviceConfig& config, const compiler::AnalogueSetup& analogue);

struct RunStartOutcome {
  long cntCmd = 0;       // characters sent for the start
  int monitorRate = -1;  // the rate sent when monitoring, else -1
};

struct StopOutcome {
  bool purgeFailed = false;     // show kPurgeFailed
  bool infoMenuEnabled = false; // MenuInfo
  bool writeMenuEnabled = false;// MenuWrite: the run had fully started
  long drained = 0;
};

class UnitSession {
 public:
  using LineSink = std::function<void(const std::string& line)>;

  // `monitor` receives every line for the monitor's message memo; `pause`
  // replaces sleeping (the 10 ms frame spacing and the 100 ms before the
  // stop's drain) and tests pass a no-op.
  UnitSession(std::unique_ptr<UsbLink> link, LineSink monitor, CommandQueue::Pause pause = CommandQueue::sleepFor);
  ~UnitSession();
  UnitSession(const UnitSession&) = delete;
  UnitSession& operator=(const UnitSession&) = delete;

  // The "sNum" setting: above 0 it overrides the revision the unit reports.
  void setSettingsRevision(int sNum) { settingsRevision = sNum; }

  // Opens the unit, lists the attached bridges into the monitor, clears the
  // flags and, with a unit, makes the information request for showing.
  OpenOutcome openUnit();

  // Purges both queues, sends the three request frames, remembers why and
  // starts the wait (infoWaiting()); logs "S/N=" + the revision.
  Status requestInfo(int purpose);
  bool infoWaiting() const { return waiting; }
  int lastInfoPurpose() const { return infoPurpose; }
  // One tick of the 500 ms timer.
  InfoPoll pollInfo();
  // The answer to kAlreadyRunningQuestion: Yes stops the unit ("#01L0").
  Status answerStopRunningUnit(bool stop);

  // The device run start, in order: the preparation's filter frames, the
  // stop sequence, the code image, the analogue set-up, the configuration,
  // the rate, the period, the receive thread (armed when the request says
  // so), "#01L1", the count line. A request
  // the unit cannot take (a failed configuration, a period out of range,
  // more than 32 recorded signals) sends nothing.
  Result<RunStartOutcome> startDeviceRun(const DeviceRunRequest& request);
  // "#00i", the code text, memories X, Y, Z and the address table.
  Status sendCodeImage(const DeviceRunRequest& request);
  // TimerTxD: the parameter at `address` of the machine's ConstTable as a
  // "y" frame, then every filter using it reloaded ("z" ... "05"). Nothing
  // is sent unless a device run is on.
  Status sendParameterChange(engine::Machine& machine, std::string_view unitCode, std::uint16_t address);
  // The stop: stop sequence (the receive thread told to end), "#02g00",
  // storing stopped, 100 ms, the thread joined, the receive queue drained.
  StopOutcome stopDeviceRun();

  // Recording on a running unit: drains the queue, sends the thinning rate
  // and arms the receive thread, which starts storing after four records.
  Status armRecording(const RecordTarget& target, int thinning);
  // Stops a recording early: the arm and newData cleared, storing stopped,
  // the monitor rate for the period sent again. True when at least one
  // block had been completed (the window shows the records so far).
  bool stopRecording(double periodMs);
  // The receive thread's shared state while a run is on (else null).
  std::shared_ptr<ReceiveShared> receiveState() const { return receive; }
  // Why the receive thread ended early (an unplugged unit); empty otherwise.
  std::string receiveFailure() const { return receive ? receive->failure() : std::string(); }

  // The ROM write once the purpose-999 reply is in and the user said Yes:
  // "saveCmd", a whole device run start with live records off, the end
  // mark, "writeCmd", then the stop. The window sets EditThin back itself.
  Status writeRom(DeviceRunRequest request);
  // The same with "testErase" + the five address digits in place of
  // "writeCmd"; digits that are not five hex digits send nothing.
  Status writeRomTest(DeviceRunRequest request, std::string_view addressDigits);
  // MenuStdAloneClick: "setSW 1" unless the caption says "無効" (or is a
  // disabling caption in the language shown), else "setSW 0"; returns the
  // item's new caption in the language shown.
  std::string toggleStandAlone(std::string_view caption);
  // MenuCmdFileClick: the frames of a whole device run start, captured
  // instead of sent, one per line. Nothing reaches the unit, so the session
  // does not count as running afterwards.
  Result<std::vector<std::string>> captureCommandFile(DeviceRunRequest request);

  // At exit: a running unit is stopped (the window shows kStopNotice first
  // when stopNoticeDue()), "#02g00" is sent and the link closed.
  bool stopNoticeDue() const { return running; }
  void closeUnit();

  // The one send routine (also for the monitor's typed frames).
  Status sendCommand(std::string_view text) { return commands.sendCommand(text); }
  void stopSequence();

  bool unitPresent() const { return info.unitPresent; }
  bool deviceRunning() const { return running; }
  const DeviceInfo& deviceInfo() const { return info; }  // what the compiler reads
  const std::optional<InfoReply>& lastReply() const { return reply; }
  long cntCmd() const { return commands.cntCmd(); }
  CommandQueue& queue() { return commands; }
  UsbLink& link() { return *usb; }

 private:
  void log(const std::string& line) const;
  void endReceiver();

  std::unique_ptr<UsbLink> usb;
  LineSink monitor;
  CommandQueue::Pause pause;
  CommandQueue commands;
  DeviceInfo info;
  std::optional<InfoReply> reply;
  int settingsRevision = 0;
  int infoPurpose = kInfoPurposeShow;
  int ticks = 0;
  bool waiting = false;
  bool firstReply = true;
  bool running = false;
  bool fullyStarted = false;
  std::shared_ptr<ReceiveShared> receive;
  std::unique_ptr<TComThread> receiver;
};

}  // namespace orvex::device
