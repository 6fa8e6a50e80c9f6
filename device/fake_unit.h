// A unit that lives in memory: it speaks the command protocol well enough
// for the device link to be exercised without hardware. It answers the
// information request, keeps every frame it was sent, and can be told to
// misbehave (missing, failing or short reads).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "device/usb_link.h"

namespace orvex::device {

class FakeUnit final : public UsbLink {
 public:
  // An information reply as the unit's firmware lays it out: the model code
  // at characters 11-12, the revision at 13-16, then the key=value fields,
  // padded to the length the link waits for.
  struct ReplyFields {
    int revision = 40;
    std::string model = "01";
    unsigned exId = 0;
    int gMode = 0;
    std::uint32_t addrSW = 0x08010000;
    std::uint32_t addrTBL = 0x08013FFC;
    std::uint32_t addrCMD = 0x08020000;
    int stdAlone = 0;
  };
  static std::string makeInfoReply(const ReplyFields& fields);
  // One live record as a running unit streams it, separators included.
  static std::string makeLiveRecord(std::uint32_t stamp, std::uint16_t duty, const std::vector<std::uint32_t>& values,
                                    char separator = ' ');

  FakeUnit();

  // --- what the unit is and how it behaves ---
  void setAttached(bool attached) { attached_ = attached; }
  void setInfoReply(std::string reply) { infoReply_ = std::move(reply); }
  void setAnswersInfo(bool answers) { answersInfo_ = answers; }
  // Echo every written byte back into the receive queue.
  void setEcho(bool echo) { echo_ = echo; }
  // The next read fails with an I/O error.
  void failNextRead() { failNextRead_ = true; }
  // A coming read hands back at most this many bytes: the next one, or the
  // one after `readsBefore` whole reads.
  void shortenNextRead(std::size_t maxBytes, int readsBefore = 0) {
    shortRead_ = maxBytes;
    shortReadSkip_ = readsBefore;
  }
  // Bytes the unit sends by itself (live records, noise).
  void pushReceived(std::string_view bytes) { received_.append(bytes); }

  // --- what the unit saw ---
  // Every complete frame, and the bare end mark, in the order written.
  const std::vector<std::string>& frames() const { return frames_; }
  // Each write call's bytes as they came.
  const std::vector<std::string>& writes() const { return writes_; }
  // Purge masks in the order asked for.
  const std::vector<unsigned>& purges() const { return purges_; }
  // Bytes that cannot start a frame, set aside as they came.
  const std::string& unframed() const { return unframed_; }
  // The start of a frame still waiting for the rest of its bytes.
  const std::string& unfinished() const { return pending_; }
  // The last "L" frame's argument: whether the program is running.
  bool running() const { return running_; }
  void clearRecord();

  // --- UsbLink ---
  Status open(std::string_view description) override;
  Result<std::vector<DeviceNode>> listDevices() override;
  Result<std::size_t> write(std::string_view bytes) override;
  Result<std::string> read(std::size_t count) override;
  Result<std::size_t> queueStatus() override;
  Status purge(unsigned mask) override;
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }

 private:
  void takeFrames();
  void actOn(const std::string& frame);

  bool attached_ = true;
  bool open_ = false;
  bool answersInfo_ = true;
  bool echo_ = false;
  bool failNextRead_ = false;
  std::size_t shortRead_ = static_cast<std::size_t>(-1);
  int shortReadSkip_ = 0;
  bool running_ = false;
  std::string infoReply_;
  std::string received_;
  std::string pending_;
  std::string unframed_;
  std::vector<std::string> frames_;
  std::vector<std::string> writes_;
  std::vector<unsigned> purges_;
};

}  // namespace orvex::device
