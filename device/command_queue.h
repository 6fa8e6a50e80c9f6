// The one way out to the unit. Every frame goes through sendCommand, which
// counts the characters written and echoes each frame, with the running
// count, to the monitor.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "device/usb_link.h"

namespace orvex::device {

class CommandQueue {
 public:
  // Receives each echoed line. Called on the sending thread, outside the
  // send lock: a sink fed from the receive thread moves the line to the GUI
  // thread itself, and may not send from inside the call.
  using MonitorSink = std::function<void(const std::string& line)>;
  // Waits between frames so the unit can keep up; tests pass a no-op.
  using Pause = std::function<void(int milliseconds)>;

  static constexpr int kFramePauseMs = 10;

  explicit CommandQueue(UsbLink& link, MonitorSink monitor = {}, Pause pause = sleepFor);

  // Writes `text` in one write, adds its length to the count, waits 10 ms
  // and echoes text + "(" + count + ")". The count grows even when the
  // write is refused (no unit), as the echo shows what was sent. While
  // capture is on, the text is only kept and nothing reaches the unit.
  Status sendCommand(std::string_view text);
  // Each frame in turn through sendCommand, all of them even when the unit
  // refuses; returns the first refusal.
  Status sendAll(const std::vector<std::string>& frames);

  long cntCmd() const;
  void resetCount();

  // Command-file capture: frames sent meanwhile are collected, not written.
  void startCapture();
  std::vector<std::string> stopCapture();
  bool capturing() const;

  UsbLink& link() { return link_; }

  static void sleepFor(int milliseconds);

 private:
  UsbLink& link_;
  MonitorSink monitor_;
  Pause pause_;
  mutable std::mutex sendLock;  // guards writes to link_, cntCmd_, capturing_ and captured_
  long cntCmd_ = 0;
  bool capturing_ = false;
  std::vector<std::string> captured_;
};

// Purges both queues and sends the three frames of an information request.
Status sendInfoRequest(CommandQueue& queue);

// Reads everything waiting in the receive queue. Returns the count read, or
// -1 when it differs from the count reported (or the link refused).
long drainReceive(UsbLink& link);

}  // namespace orvex::device
