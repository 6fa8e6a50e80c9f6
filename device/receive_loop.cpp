/*
 * Runs the receiving side of a device run. A worker thread calls ReceiveLoop::pass every kPassMs;
 * each pass drains whole live records from the link, publishes the latest through ReceiveShared
 * and, while recording, writes the records into the caller's sample array. The mutex guards only
 * the latest record, the failure text and the target, while the counters and flags are read and
 * written directly. Recording begins after consecutive armed records and ends when the target's
 * sample count is reached, at which point idle-rate records are requested.
 */
#include "device/receive_loop.h"

#include <bit>
#include <chrono>
#include <cmath>

#include "device/frames.h"

namespace orvex::device {

LiveRecord ReceiveShared::latest() const {
  std::lock_guard<std::mutex> g(lock);
  return latestRecord;
}

std::string ReceiveShared::failure() const {
  std::lock_guard<std::mutex> g(lock);
  return failureText;
}

void ReceiveShared::setLatest(const LiveRecord& record) {
  std::lock_guard<std::mutex> g(lock);
  latestRecord = record;
}

void ReceiveShared::setFailure(std::string text) {
  std::lock_guard<std::mutex> g(lock);
  failureText = std::move(text);
}

void ReceiveShared::setTarget(const RecordTarget& target) {
  std::lock_guard<std::mutex> g(lock);
  recordTarget = target;
}

RecordTarget ReceiveShared::target() const {
  std::lock_guard<std::mutex> g(lock);
  return recordTarget;
}

ReceiveLoop::ReceiveLoop(UsbLink& link, std::shared_ptr<ReceiveShared> shared, int variables, Send send)
    : link(link), shared(std::move(shared)), variables(variables), length(liveRecordLength(variables)),
      send(std::move(send)) {}

// Returns true when the pass should stop reading: a missing or full target, a completed recording
// or a finished block.
bool ReceiveLoop::storeRecord(const LiveRecord& record, PassResult& result) {
  const RecordTarget target = shared->target();
  if (target.cells == nullptr || position >= target.samples) {
    shared->recording = false;
    return true;
  }
  // Each sample takes variables+1 floats, the values followed by the packed duty and stamp word;
  // with 4 variables, sample 3 starts at cell 15.
  float* row = target.cells + static_cast<std::size_t>(position) * static_cast<std::size_t>(variables + 1);
  const std::vector<std::uint32_t> words = storedRecord(record);
  for (std::size_t i = 0; i < words.size() && i <= static_cast<std::size_t>(variables); ++i) {
    row[i] = std::bit_cast<float>(words[i]);
  }
  if (position == 0) shared->firstStamp = record.stamp;
  ++position;
  const int count = ++shared->count;
  const int block = ++shared->blockCount;
  if (count >= target.samples) {
    shared->recording = false;
    shared->newData = true;
    result.completed = true;
    if (send) send(frames::kLiveRecordsIdle);
    return true;
  }
  // A blockLength of 0 or less disables block reports.
  if (target.blockLength > 0 && block >= target.blockLength) {
    shared->blockCount = 0;
    shared->newData = true;
    result.blockDone = true;
    return true;
  }
  return false;
}

PassResult ReceiveLoop::pass() {
  PassResult result;
  Result<std::size_t> waiting = link.queueStatus();
  if (!waiting) {
    result.status = waiting.status();
    return result;
  }
  std::size_t q = *waiting;
  while (q > length) {
    Result<std::optional<LiveRecord>> next = nextLiveRecord(link, q, variables);
    if (!next) {
      result.status = next.status();
      return result;
    }
    if (!*next) break;
    const LiveRecord& record = **next;
    ++result.records;
    ++shared->records;
    shared->setLatest(record);

    // Four records in a row seen armed start the recording on a clean queue.
    armShift = shared->armed ? 2 * armShift + 1 : 0;
    if ((armShift & 0xFF) == 15) {
      shared->count = 0;
      shared->blockCount = 0;
      // Clearing q and purging drop the records that were queued before the start; a failed purge
      // is reported, but recording begins anyway.
      q = 0;
      if (Status purged = link.purge(kPurgeReceive); !purged) result.status = purged;
      shared->recording = true;
      shared->armed = false;
      position = 0;
      result.armedNow = true;
      break;
    }
    if (shared->recording && storeRecord(record, result)) break;
  }
  return result;
}

TComThread::TComThread(UsbLink& link, std::shared_ptr<ReceiveShared> state, int variables, ReceiveLoop::Send send,
                       std::function<void()> displayStep)
    : shared(std::move(state)), loop(link, shared, variables, std::move(send)), display(std::move(displayStep)) {
  // The flags are reset before the worker starts, because body reads them at once.
  shared->newData = false;
  shared->recording = false;
  shared->stopRequested = false;
  shared->ended = false;
  worker = std::thread([this] { body(); });
}

TComThread::~TComThread() {
  requestStop();
  join();
}

void TComThread::join() {
  if (worker.joinable()) worker.join();
}

// A failed pass stores its message and ends recording; ended is set however the loop exits.
// display runs on the worker thread.
void TComThread::body() {
  int passes = 0;
  while (!shared->stopRequested) {
    const PassResult result = loop.pass();
    if (!result.status.isOk()) {
      shared->setFailure(result.status.message());
      shared->recording = false;
      break;
    }
    if (++passes >= kDisplayEvery) {
      if (display) display();
      passes = 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
  }
  shared->ended = true;
}

// For example, 10 s at 1 ms with thinning 5 gives 2000 samples; results are capped at two billion.
int recordingSamples(double recTime, double periodMs, int thin) {
  if (!(periodMs > 0) || thin <= 0) return 0;
  const double samples = std::trunc(recTime * 1000.0 / periodMs / thin);
  if (!(samples > 0)) return 0;
  return samples > 2e9 ? 2000000000 : static_cast<int>(samples);
}

// For example, 10 s and 2000 samples give 0.8 / 10 * 2000 = 160, while a recording of 0.8 s or
// less is a single block.
int recordingBlockLength(double recTime, int samples) {
  const double blockTime = recTime <= 0.8 ? recTime : 0.8;
  if (!(recTime > 0)) return samples;
  return static_cast<int>(std::trunc(blockTime / recTime * samples));
}

}  // namespace orvex::device
