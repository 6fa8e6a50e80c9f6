// The receive side of a device run: live records read from the link, the
// latest values kept for the display, and, while a recording is armed, a
// fixed number of records stored into the record buffer.
//
// ReceiveShared is the state the windows and the thread both touch. It is
// held by shared_ptr, so stop, close and the thread's end may come in any
// order without anyone reading freed state. ReceiveLoop is one pass of the
// thread's body, testable with byte strings and no thread; TComThread runs
// it every 20 ms on a std::thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/status.h"
#include "device/live_record.h"
#include "device/usb_link.h"

namespace orvex::device {

// Where a recording goes: n + 1 words per record (the values, then duty and
// stamp), `samples` records, a display block every `blockLength` records.
// The cells belong to the caller and must stay put until the run stops.
struct RecordTarget {
  float* cells = nullptr;
  int samples = 0;
  int blockLength = 0;
};

struct ReceiveShared {
  std::atomic<bool> armed{false};      // set by the window after sending the thinning rate; cleared on arming
  std::atomic<bool> recording{false};  // records are being stored
  std::atomic<bool> newData{false};    // a block (or the whole recording) is ready; the window clears it
  std::atomic<int> count{0};           // records stored since the recording began
  std::atomic<int> blockCount{0};      // records stored since the last newData
  std::atomic<long> records{0};        // records read since the start
  std::atomic<std::uint32_t> firstStamp{0};  // whole cycle stamp of the first stored record
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> ended{false};      // the thread's body has returned

  // The latest record, and why the thread ended if it failed.
  LiveRecord latest() const;
  std::string failure() const;
  void setLatest(const LiveRecord& record);
  void setFailure(std::string text);

  // The recording's target; set by the window before it arms.
  void setTarget(const RecordTarget& target);
  RecordTarget target() const;

 private:
  mutable std::mutex lock;  // guards latestRecord, failureText and recordTarget
  LiveRecord latestRecord;
  std::string failureText;
  RecordTarget recordTarget;
};

struct PassResult {
  int records = 0;        // records read in this pass
  bool armedNow = false;  // the fourth armed record in a row was seen
  bool blockDone = false;
  bool completed = false; // the recording reached its length ("#02g0A" sent)
  Status status;          // the link failed
};

class ReceiveLoop {
 public:
  using Send = std::function<Status(std::string_view)>;

  // `variables` is the graph-variable count n, fixed for the run.
  ReceiveLoop(UsbLink& link, std::shared_ptr<ReceiveShared> shared, int variables, Send send);

  // Reads every whole record waiting, as one pass of the thread does.
  PassResult pass();
  std::size_t recordLength() const { return length; }

 private:
  bool storeRecord(const LiveRecord& record, PassResult& result);

  UsbLink& link;
  std::shared_ptr<ReceiveShared> shared;
  int variables;
  std::size_t length;
  Send send;
  std::uint32_t armShift = 0;
  int position = 0;  // next record's index in the target
};

// The receive thread. `display` runs every tenth pass. It must not wait for
// the GUI thread: the stop button joins this thread from there, and a display
// step queued behind that join would never run. A window posts its display
// step (queued, not blocking) and reads latest() when it runs.
class TComThread {
 public:
  static constexpr int kPassMs = 20;
  static constexpr int kDisplayEvery = 10;

  TComThread(UsbLink& link, std::shared_ptr<ReceiveShared> shared, int variables, ReceiveLoop::Send send,
             std::function<void()> display = {});
  ~TComThread();  // asks the thread to end and waits for it
  TComThread(const TComThread&) = delete;
  TComThread& operator=(const TComThread&) = delete;

  void requestStop() { shared->stopRequested = true; }
  void join();

 private:
  void body();

  std::shared_ptr<ReceiveShared> shared;
  ReceiveLoop loop;
  std::function<void()> display;
  std::thread worker;
};

// Records for a recording of recTime seconds at the period (ms) and
// thinning: trunc(recTime x 1000 / period / thin); and its display block,
// the records in 0.8 s (or the whole recording when that is shorter).
int recordingSamples(double recTime, double periodMs, int thin);
int recordingBlockLength(double recTime, int samples);

// A UsbLink that lets one thread in at a time, so the receive thread can read
// while the window sends.
class SerializedLink final : public UsbLink {
 public:
  explicit SerializedLink(std::unique_ptr<UsbLink> inner) : inner(std::move(inner)) {}
  Status open(std::string_view d) override { std::lock_guard<std::mutex> g(lock); return inner->open(d); }
  Result<std::vector<DeviceNode>> listDevices() override { std::lock_guard<std::mutex> g(lock); return inner->listDevices(); }
  Result<std::size_t> write(std::string_view b) override { std::lock_guard<std::mutex> g(lock); return inner->write(b); }
  Result<std::string> read(std::size_t n) override { std::lock_guard<std::mutex> g(lock); return inner->read(n); }
  Result<std::size_t> queueStatus() override { std::lock_guard<std::mutex> g(lock); return inner->queueStatus(); }
  Status purge(unsigned m) override { std::lock_guard<std::mutex> g(lock); return inner->purge(m); }
  void close() override { std::lock_guard<std::mutex> g(lock); inner->close(); }
  bool isOpen() const override { std::lock_guard<std::mutex> g(lock); return inner->isOpen(); }
  UsbLink& wrapped() { return *inner; }

 private:
  mutable std::mutex lock;  // guards every call into inner
  std::unique_ptr<UsbLink> inner;
};

}  // namespace orvex::device
