/*
 * Serializes every frame bound for the unit through one mutex, which covers the write, the running
 * character count and the capture switch. sendCommand either stores the frame while capture is on,
 * or writes, counts and paces it, then echoes it to the monitor outside the lock. sendAll and the
 * free helpers build on it or on the link directly.
 */
#include "device/command_queue.h"

#include <chrono>
#include <thread>
#include <utility>

#include "device/frames.h"

namespace orvex::device {

CommandQueue::CommandQueue(UsbLink& link, MonitorSink monitor, Pause pause)
    : link_(link), monitor_(std::move(monitor)), pause_(std::move(pause)) {}

void CommandQueue::sleepFor(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Status CommandQueue::sendCommand(std::string_view text) {
  Status status;
  long count = 0;
  {
    std::lock_guard<std::mutex> lock(sendLock);
    // While capturing, the frame is neither counted, paced nor echoed.
    if (capturing_) {
      captured_.emplace_back(text);
      return Status::ok();
    }
    const Result<std::size_t> written = link_.write(text);
    if (!written.isOk()) {
      status = written.status();
    } else if (*written != text.size()) {
      status = Status::error(StatusKind::IoError, "only " + std::to_string(*written) + " of " +
                                                      std::to_string(text.size()) + " bytes reached the unit");
    }
    cntCmd_ += static_cast<long>(text.size());
    // The count is copied under the lock so the echo shows this frame's own total. With a count of
    // 10, "#01L1" echoes "#01L1(15)".
    count = cntCmd_;
    // Pacing stays inside the lock so frames from two threads are spaced too.
    if (pause_) pause_(kFramePauseMs);
  }
  if (monitor_) monitor_(std::string(text) + "(" + std::to_string(count) + ")");
  return status;
}

Status CommandQueue::sendAll(const std::vector<std::string>& frames) {
  Status first;
  for (const std::string& f : frames) {
    Status s = sendCommand(f);
    if (first.isOk() && !s.isOk()) first = std::move(s);
  }
  return first;
}

long CommandQueue::cntCmd() const {
  std::lock_guard<std::mutex> lock(sendLock);
  return cntCmd_;
}

void CommandQueue::resetCount() {
  std::lock_guard<std::mutex> lock(sendLock);
  cntCmd_ = 0;
}

void CommandQueue::startCapture() {
  std::lock_guard<std::mutex> lock(sendLock);
  capturing_ = true;
  captured_.clear();
}

std::vector<std::string> CommandQueue::stopCapture() {
  std::lock_guard<std::mutex> lock(sendLock);
  capturing_ = false;
  return std::exchange(captured_, {});
}

bool CommandQueue::capturing() const {
  std::lock_guard<std::mutex> lock(sendLock);
  return capturing_;
}

Status sendInfoRequest(CommandQueue& queue) {
  // A purge refused by a missing unit changes nothing: the frames still go,
  // and are refused the same way.
  const Status purged = queue.link().purge(kPurgeBoth);
  const Status sent = queue.sendAll(frames::infoRequest());
  // A failed purge takes precedence over the send's status.
  return purged.isOk() ? sent : purged;
}

long drainReceive(UsbLink& link) {
  const Result<std::size_t> waiting = link.queueStatus();
  if (!waiting.isOk()) return -1;
  // An empty queue returns 0 without calling read.
  if (*waiting == 0) return 0;
  const Result<std::string> got = link.read(*waiting);
  if (!got.isOk() || got->size() != *waiting) return -1;
  return static_cast<long>(got->size());
}

}  // namespace orvex::device
