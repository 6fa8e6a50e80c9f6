/*
 * Drives one unit over a link that serializes calls, so the window and the receive thread can
 * share it, and sends every frame through one CommandQueue. openUnit resets what is known about
 * the unit and starts an information request, which pollInfo finishes on later timer ticks.
 * startDeviceRun downloads a program and starts a receive thread, and stopDeviceRun ends both. The
 * ROM writes and the command-file capture are built on a whole startDeviceRun. The running and
 * fullyStarted flags, the shared receive state and the thread are the state these calls pass
 * between them.
 */
#include "device/unit_session.h"

#include <bit>
#include <cctype>
#include <utility>

#include "base/i18n.h"
#include "base/safe_write.h"
#include "engine/machine.h"
#include "engine/simulation_run.h"

namespace orvex::device {

namespace {

// Keeps each float's exact bits, so 1.0f becomes 0x3F800000 and the unit gets the same values
// without any text rounding.
std::vector<std::uint32_t> bitPatterns(const std::array<float, engine::kTableCells>& table) {
  std::vector<std::uint32_t> words(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) words[i] = std::bit_cast<std::uint32_t>(table[i]);
  return words;
}

}  // namespace

// Skips any number of records back to back, each one a '$' followed by hex digits, blanks or
// commas. Empty text or text not starting with '$' is left as it is and returns 0.
std::size_t skipLiveRecords(std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == '$') {
    ++at;
    while (at < text.size() && (std::isxdigit(static_cast<unsigned char>(text[at])) || text[at] == ' ' || text[at] == ',')) {
      ++at;
    }
  }
  text.erase(0, at);
  return at;
}

// Only the download contents are filled in here. Recording, thinning edits, the record target and
// the callbacks keep their defaults for the caller to set.
DeviceRunRequest deviceRunRequest(const engine::Machine& machine, const engine::SimulationRun& run,
                                  const compiler::DeviceConfig& config, const compiler::AnalogueSetup& analogue) {
  DeviceRunRequest request;
  request.preparationFrames = run.biquadFrames();
  request.unitCode = run.unitCode();
  request.x = bitPatterns(machine.SignalTable);
  request.y = bitPatterns(machine.ConstTable);
  request.z = bitPatterns(machine.InternalTable);
  for (int cell : run.recordVariables()) request.addressTable.push_back(static_cast<std::uint16_t>(cell));
  request.analogue = analogue;
  request.deviceConfigFrame = config.frame;
  request.periodMs = run.parameters().stepPeriod;
  request.thinning = run.parameters().thin;
  return request;
}

std::string romWriteQuestion(std::int64_t freeCmd) {
  return base::TrF("ROM化処理を始めます\n\nデータ残 = {0}バイト\n\n「いいえ」を押すと中断します。", freeCmd);
}

std::string testRomWriteQuestion(std::string_view addressDigits) {
  return base::TrF("試験用ROM化処理を始めます\n\n送信データ : #14%testErase{0}"
                   "\n\nアドレスのHEX下位5桁（20000～E8000）が設定されていることを確認してください            \n\n"
                   "「いいえ」を押すと中断します。",
                   addressDigits);
}

// With cntCmd 1000 the command area needs freeCmd of at least 1009, since 1008 < 1009 holds while
// 1008 < 1008 does not.
bool romHasRoom(long cntCmd, const FlashUse& flash) {
  return cntCmd + 8 < flash.freeCmd && flash.freeTbl > 2 && flash.freeSw > 1;
}

std::vector<EraseStep> eraseSteps(bool oldFlashMap) {
  std::vector<EraseStep> steps = {{std::string(frames::kEraseSteps[0]), 3000}, {std::string(frames::kEraseSteps[1]), 1000}};
  if (oldFlashMap) steps.push_back({std::string(frames::kEraseSteps[2]), 1000});
  return steps;
}

// Every line, the last one included, ends in CR LF, so no lines give an empty file.
Status writeCommandFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return base::writeFileReplacing(path, text);
}

// commands is built last because it is declared after usb, monitor and pause and is given them.
UnitSession::UnitSession(std::unique_ptr<UsbLink> link, LineSink monitorSink, CommandQueue::Pause pauseFor)
    // The receive thread reads while the window sends: one call at a time.
    : usb(std::make_unique<SerializedLink>(std::move(link))), monitor(std::move(monitorSink)),
      pause(std::move(pauseFor)), commands(*usb, monitor, pause) {
  // -1 marks a revision that no reply has reported yet, and openUnit sets the same value again.
  info.deviceRevision = -1;
}

// Joins the receive thread before the members it reads from, the link and the shared state, go
// away.
UnitSession::~UnitSession() { endReceiver(); }

void UnitSession::log(const std::string& line) const {
  if (monitor) monitor(line);
}

// The listing is logged and the known state cleared whether or not the open worked, so an earlier
// unit's flags or reply never survive a failed open. The Status of the first information request
// is not passed on.
OpenOutcome UnitSession::openUnit() {
  OpenOutcome outcome;
  const Status opened = usb->open(kUnitDescription);
  for (const std::string& line : deviceListingLines(usb->listDevices())) log(line);
  info = DeviceInfo{};
  info.deviceRevision = -1;
  reply.reset();
  if (!opened) {
    outcome.problem = opened.message();
    outcome.askContinue = true;
    outcome.statusText = base::Tr(kSimulationModeStatus);
    return outcome;
  }
  info.unitPresent = true;
  outcome.unitPresent = true;
  outcome.infoMenuEnabled = true;
  requestInfo(kInfoPurposeShow);
  return outcome;
}

// The wait starts even if the send failed, so pollInfo then runs out its ticks. The logged
// revision is -1 until a reply has come.
Status UnitSession::requestInfo(int purpose) {
  const Status sent = sendInfoRequest(commands);
  infoPurpose = purpose;
  ticks = 0;
  waiting = true;
  log("S/N=" + std::to_string(info.deviceRevision));
  return sent;
}

// Reads the reply only once at least the minimum reply size is queued. Calls 1 to 4 without enough
// bytes return waiting, and call 5 sets ticks to 5, clears waiting and, still short, returns
// gaveUp. A poll with no request pending also returns gaveUp.
InfoPoll UnitSession::pollInfo() {
  InfoPoll poll;
  if (!waiting) {
    poll.state = InfoPoll::State::gaveUp;
    return poll;
  }
  const Result<std::size_t> queued = usb->queueStatus();
  const std::size_t count = queued ? *queued : 0;
  log("NumRx=" + std::to_string(count));
  if (!queued) {
    waiting = false;
    ticks = 0;
    poll.state = InfoPoll::State::failed;
    poll.problem = queued.status();
    return poll;
  }
  // The fifth tick is the last; it still looks.
  if (++ticks > 4) waiting = false;
  if (count < kInfoReplyMinBytes) {
    if (!waiting) ticks = 0;  // the next request gets its five ticks again
    poll.state = waiting ? InfoPoll::State::waiting : InfoPoll::State::gaveUp;
    return poll;
  }
  waiting = false;
  ticks = 0;
  const Result<std::string> raw = usb->read(count);
  if (!raw) {
    poll.state = InfoPoll::State::failed;
    poll.problem = raw.status();
    return poll;
  }
  std::string text = *raw;
  // A unit that streams live records may have sent some after the purge;
  // they stand before the reply and are no part of it.
  if (const std::size_t skipped = skipLiveRecords(text); skipped > 0) {
    log("live records before the reply skipped: " + std::to_string(skipped) + " bytes");
  }
  Result<InfoReply> decoded = decodeInfoReply(text, settingsRevision);
  // The reply may carry a NUL terminator, and only the text before it is logged.
  log(text.substr(0, text.find('\0')));
  if (!decoded) {
    poll.state = InfoPoll::State::failed;
    poll.problem = decoded.status();
    return poll;
  }
  // Flags are only ever set by a reply; openUnit clears them.
  info.deviceRevision = decoded->info.deviceRevision;
  info.branchPad = info.branchPad || decoded->info.branchPad;
  info.userLimitAbs = info.userLimitAbs || decoded->info.userLimitAbs;
  info.oldFlashMap = info.oldFlashMap || decoded->info.oldFlashMap;
  decoded->info = info;
  for (const std::string& line : flashMonitorLines(decoded->flash)) log(line);

  InfoOutcome outcome;
  outcome.purpose = infoPurpose;
  outcome.statusText = connectionStatusText(*decoded);
  outcome.stdAloneCaption = base::Tr(decoded->stdAlone == 0 ? kStdAloneEnableCaption : kStdAloneDisableCaption);
  // Nothing here sets firstReply again, so the question about a running unit comes at most once
  // per session.
  outcome.askStopRunningUnit = firstReply && decoded->gMode != 0;
  firstReply = false;
  // Only a reply for showing gets summary lines, so a purpose-999 reply leaves the summary empty.
  if (infoPurpose == kInfoPurposeShow) outcome.summary = infoSummaryLines(*decoded);
  outcome.reply = *decoded;
  reply = std::move(*decoded);
  poll.state = InfoPoll::State::taken;
  poll.outcome = std::move(outcome);
  return poll;
}

Status UnitSession::answerStopRunningUnit(bool stop) {
  if (!stop) return Status::ok();
  return commands.sendCommand(frames::kStopProgram);
}

// The receive thread is only flagged, not joined, and the send's Status is dropped.
void UnitSession::stopSequence() {
  commands.sendCommand(frames::kStopSequence);
  if (receive) receive->stopRequested = true;
}

// The start frame comes before the code text, the X, Y and Z memories and the address table, all
// in one sendAll.
Status UnitSession::sendCodeImage(const DeviceRunRequest& request) {
  std::vector<std::string> out;
  out.emplace_back(frames::kDownloadStart);
  auto append = [&out](std::vector<std::string> more) {
    for (std::string& f : more) out.push_back(std::move(f));
  };
  append(frames::codeTextFrames(request.unitCode));
  append(frames::memoryFrames('x', request.x));
  append(frames::memoryFrames('y', request.y));
  append(frames::memoryFrames('z', request.z));
  append(frames::addressTableFrames(request.addressTable));
  return commands.sendAll(out);
}

// After the checks, keep holds the first failure while every later frame is still sent, so the
// unit always gets the whole sequence.
Result<RunStartOutcome> UnitSession::startDeviceRun(const DeviceRunRequest& request) {
  // Everything that can refuse the run is checked before the first frame.
  if (request.deviceConfigFrame.find("error") != std::string::npos) {
    return Status::error(StatusKind::BadData, request.deviceConfigFrame);
  }
  if (request.addressTable.size() > frames::kAddressTableEntries) {
    return Status::error(StatusKind::BadData, "at most 32 signals can be shown from the unit, not " +
                                                  std::to_string(request.addressTable.size()));
  }
  Result<std::string> periodFrame = frames::periodFrame(request.periodMs);
  if (!periodFrame) return periodFrame.status();

  Status first;
  auto keep = [&first](Status s) {
    if (first.isOk() && !s.isOk()) first = std::move(s);
  };
  keep(commands.sendAll(request.preparationFrames));
  // Resetting the count here leaves the preparation frames out of cntCmd.
  commands.resetCount();
  keep(commands.sendCommand(frames::kStopSequence));
  keep(sendCodeImage(request));
  keep(commands.sendCommand(frames::analogueFrame(request.analogue.adRange, request.analogue.adOS)));
  keep(commands.sendCommand(request.deviceConfigFrame));
  RunStartOutcome outcome;
  keep(commands.sendCommand(
      frames::runRateFrame(request.recordingArmed, request.thinning, request.thinningEditZero, request.periodMs)));
  if (!request.recordingArmed && !request.thinningEditZero) {
    outcome.monitorRate = frames::monitorRate(request.periodMs);
    log(base::TrF("更新頻度：{0}", outcome.monitorRate));
  }
  keep(commands.sendCommand(*periodFrame));
  // Any thread from an earlier run is joined before its shared state is replaced.
  endReceiver();
  receive = std::make_shared<ReceiveShared>();
  receive->setTarget(request.recordTarget);
  if (request.receiveThread) {
    receiver = std::make_unique<TComThread>(
        *usb, receive, static_cast<int>(request.addressTable.size()),
        [this](std::string_view text) { return commands.sendCommand(text); }, request.display);
  }
  // Arming after the thread is built, and before the start frame, lets the thread store from the
  // program's first records.
  if (request.recordingArmed) receive->armed = true;
  if (request.startReceiver) request.startReceiver();
  keep(commands.sendCommand(frames::kStartProgram));
  outcome.cntCmd = commands.cntCmd();
  log("FormCmd->cntCmd=" + std::to_string(outcome.cntCmd));
  // After a failure, running and fullyStarted stay as they were, and the new receive state is
  // kept.
  if (!first) {
    // A unit that refused part of the download must not be left running it.
    commands.sendCommand(frames::kStopSequence);
    endReceiver();
    return Status::error(first.kind(), "the unit did not take the download: " + first.message());
  }
  running = true;
  fullyStarted = true;
  return outcome;
}

// Only the low 12 bits address a cell, so 0x1005 sends ConstTable[5]. The returned Status is the
// first failure, taken over the value frame and every filter reload.
Status UnitSession::sendParameterChange(engine::Machine& machine, std::string_view unitCode, std::uint16_t address) {
  if (!running) return Status::ok();
  const std::size_t cell = address & 0xFFF;
  Status first = commands.sendCommand(frames::parameterFrame(static_cast<std::uint16_t>(cell),
                                                             frames::floatBits(machine.ConstTable[cell])));
  for (const std::string& reload : engine::retuneBiquads(machine, unitCode, static_cast<int>(cell))) {
    Status s = commands.sendCommand(reload);
    if (first.isOk() && !s.isOk()) first = std::move(s);
  }
  return first;
}

void UnitSession::endReceiver() {
  if (receiver) {
    receiver->requestStop();
    receiver->join();
    receiver.reset();
  }
}

// The queue is drained before the check, even when there is no run. The thread is armed even if
// the rate frame failed.
Status UnitSession::armRecording(const RecordTarget& target, int thinning) {
  drainReceive(*usb);
  if (!receive) return Status::error(StatusKind::Internal, "no device run to record from");
  receive->setTarget(target);
  Status sent = commands.sendCommand(frames::rateFrame(thinning));
  receive->armed = true;
  return sent;
}

// Both conditions are needed because a block length of 0 with nothing stored would otherwise count
// as done. The monitor rate is sent even without a run.
bool UnitSession::stopRecording(double periodMs) {
  bool blockDone = false;
  if (receive) {
    receive->armed = false;
    receive->newData = false;
    const RecordTarget target = receive->target();
    blockDone = receive->count >= target.blockLength && receive->count > 0;
    receive->recording = false;
  }
  commands.sendCommand(frames::rateFrame(frames::monitorRate(periodMs)));
  return blockDone;
}

// The thread is told to stop before the 100 ms pause and is joined before the drain, so no bytes
// arrive behind the drain. A negative drain counts as a failed purge only while the link is still
// open.
StopOutcome UnitSession::stopDeviceRun() {
  StopOutcome outcome;
  stopSequence();
  commands.sendCommand(frames::kLiveRecordsOff);
  if (receive) receive->recording = false;
  if (pause) pause(100);
  endReceiver();
  outcome.drained = drainReceive(*usb);
  outcome.purgeFailed = outcome.drained < 0 && usb->isOpen();
  if (outcome.purgeFailed) log(kPurgeFailed);
  outcome.infoMenuEnabled = info.unitPresent;
  // Only a successful startDeviceRun sets fullyStarted, and stopping does not clear it.
  outcome.writeMenuEnabled = info.unitPresent && fullyStarted;
  running = false;
  return outcome;
}

// The returned Status is the first failure among saveCmd, the start, the end mark and writeCmd,
// and the stop's outcome is not reported. A failed start has already sent its own stop sequence.
Status UnitSession::writeRom(DeviceRunRequest request) {
  if (running) return Status::error(StatusKind::Cancelled, "stop the run on the unit first");
  // The stored stream starts the program with live records off.
  request.thinningEditZero = true;
  request.recordingArmed = false;
  Status first = commands.sendCommand(frames::kSaveCommands);
  Result<RunStartOutcome> started = startDeviceRun(request);
  if (!started) {
    if (first.isOk()) first = started.status();
    return first;
  }
  Status end = commands.sendCommand(frames::kEndMark);
  Status write = commands.sendCommand(frames::kWriteCommands);
  stopDeviceRun();
  for (Status* s : {&end, &write}) {
    if (first.isOk() && !s->isOk()) first = *s;
  }
  return first;
}

// The digits are checked before anything is sent. The end mark's Status and the stop's outcome are
// not reported.
Status UnitSession::writeRomTest(DeviceRunRequest request, std::string_view addressDigits) {
  if (running) return Status::error(StatusKind::Cancelled, "stop the run on the unit first");
  Result<std::string> test = frames::testEraseFrame(addressDigits);
  if (!test) return test.status();
  request.thinningEditZero = true;
  request.recordingArmed = false;
  Status first = commands.sendCommand(frames::kSaveCommands);
  Result<RunStartOutcome> started = startDeviceRun(request);
  if (!started) return first.isOk() ? started.status() : first;
  commands.sendCommand(frames::kEndMark);
  Status sent = commands.sendCommand(*test);
  stopDeviceRun();
  return first.isOk() ? sent : first;
}

// The disabling caption is the current caption that offers to turn stand-alone running off, so it
// sends the off frame. Any other caption, including an empty one, sends the on frame. The send's
// Status is dropped.
std::string UnitSession::toggleStandAlone(std::string_view caption) {
  // The caption comes from the menu, in the language shown, or from a caller
  // that passes the id itself.
  const bool offersDisable = caption.find("無効") != std::string_view::npos ||
                             caption == base::Tr(kStdAloneDisableCaption) || caption == base::Tr(kStdAloneOnCaption);
  if (!offersDisable) {
    commands.sendCommand(frames::kStandAloneOn);
    return base::Tr(kStdAloneOnCaption);
  }
  commands.sendCommand(frames::kStandAloneOff);
  return base::Tr(kStdAloneOffCaption);
}

// With no receive thread and every frame captured, nothing is started on the unit. startDeviceRun
// still sets running and fullyStarted and leaves receive state behind, so all three are put back.
// On failure the captured lines are discarded.
Result<std::vector<std::string>> UnitSession::captureCommandFile(DeviceRunRequest request) {
  if (running) return Status::error(StatusKind::Cancelled, "stop the run on the unit first");
  request.receiveThread = false;
  const bool wasFullyStarted = fullyStarted;
  commands.startCapture();
  Result<RunStartOutcome> started = startDeviceRun(request);
  std::vector<std::string> lines = commands.stopCapture();
  running = false;
  fullyStarted = wasFullyStarted;
  receive.reset();
  if (!started) return started.status();
  return lines;
}

// Live records are switched off even when no run was on, so a unit left streaming goes quiet
// before the link closes.
void UnitSession::closeUnit() {
  if (running) stopSequence();
  endReceiver();
  running = false;
  commands.sendCommand(frames::kLiveRecordsOff);
  usb->close();
}

}  // namespace orvex::device
