/*
 * Simulates the unit behind the UsbLink interface, in memory. While the link is open, written
 * bytes are logged, optionally echoed back, and cut into frames by takeFrames, which hands each
 * complete "#" frame to actOn. actOn queues infoReply_ in answer to the information request and
 * tracks the run state. read, queueStatus and purge serve and clear the received buffer, with
 * injectable failures and short reads.
 */
#include "device/fake_unit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace orvex::device {

namespace {
constexpr std::string_view kEndMark = "~~~~~~~~";
constexpr std::size_t kReplyLength = 160;

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}
}  // namespace

std::string FakeUnit::makeInfoReply(const ReplyFields& f) {
  char revision[16];
  std::snprintf(revision, sizeof revision, "%04d", f.revision);
  std::string model = (f.model + "  ").substr(0, 2);
  // "Orvex-1 V " is ten characters long, so the two-character model lands at characters 11-12 and
  // the revision at 13-16. A revision of more than four digits keeps only its first four.
  std::string reply = "Orvex-1 V " + model + std::string(revision).substr(0, 4);
  reply += " EXID=" + hex(f.exId, 4);
  // Modulo 10 keeps the single digit the decoder reads.
  reply += " gMode=" + std::to_string(f.gMode % 10);
  reply += " addrSW=" + hex(f.addrSW, 8);
  reply += " addrTBL=" + hex(f.addrTBL, 8);
  reply += " addrCMD=" + hex(f.addrCMD, 8);
  reply += " stdAlone=" + std::to_string(f.stdAlone % 10);
  // The reply is padded to 160 characters, above kInfoReplyMinBytes; a longer reply is not cut.
  if (reply.size() < kReplyLength) reply.append(kReplyLength - reply.size(), ' ');
  return reply;
}

std::string FakeUnit::makeLiveRecord(std::uint32_t stamp, std::uint16_t duty,
                                     const std::vector<std::uint32_t>& values, char separator) {
  // Example: stamp 1, duty 2 and values {3} give "$000000010002 00000003".
  std::string record = "$" + hex(stamp, 8) + hex(duty, 4);
  for (std::uint32_t value : values) record += separator + hex(value, 8);
  return record;
}

FakeUnit::FakeUnit() : infoReply_(makeInfoReply(ReplyFields{})) {}

void FakeUnit::clearRecord() {
  // pending_ and received_ are left alone, so a half-written frame and unread replies survive.
  frames_.clear();
  unframed_.clear();
  writes_.clear();
  purges_.clear();
}

Status FakeUnit::open(std::string_view description) {
  if (!attached_ || description != kUnitDescription) {
    return Status::error(StatusKind::NotFound, "USB device \"" + std::string(description) + "\" not found");
  }
  open_ = true;
  return Status::ok();
}

Result<std::vector<DeviceNode>> FakeUnit::listDevices() {
  std::vector<DeviceNode> nodes;
  if (attached_) nodes.push_back({0x2, 8, 0x04036014, 0x0101, "FAKE0001", std::string(kUnitDescription)});
  return nodes;
}

Result<std::size_t> FakeUnit::write(std::string_view bytes) {
  if (!open_) return Status::error(StatusKind::IoError, "USB device is not open");
  writes_.emplace_back(bytes);
  pending_.append(bytes);
  if (echo_) received_.append(bytes);
  takeFrames();
  return bytes.size();
}

// Splits the written stream into frames. A stream may end in the middle of
// a frame (the rest comes with the next write), so unfinished bytes wait;
// bytes that cannot start a frame are set aside one at a time.
void FakeUnit::takeFrames() {
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (!pending_.empty()) {
    if (pending_[0] == '~') {
      const std::size_t n = std::min(pending_.size(), kEndMark.size());
      if (pending_.compare(0, n, kEndMark, 0, n) == 0) {
        // A partial end mark at the end of the stream waits for more bytes. A "~" not followed by
        // the end mark falls through and is set aside.
        if (n < kEndMark.size()) return;
        frames_.emplace_back(kEndMark);
        pending_.erase(0, kEndMark.size());
        continue;
      }
    } else if (pending_[0] == '#') {
      if (pending_.size() < 3 && std::all_of(pending_.begin() + 1, pending_.end(), digit)) return;
      if (digit(pending_[1]) && digit(pending_[2])) {
        // A frame is "#", two decimal digits NN, then NN + 1 more bytes. For example, "#04%info"
        // is 4 + 4 = 8 bytes.
        const std::size_t length = 4 + static_cast<std::size_t>((pending_[1] - '0') * 10 + (pending_[2] - '0'));
        if (pending_.size() < length) return;
        std::string frame = pending_.substr(0, length);
        pending_.erase(0, length);
        actOn(frame);
        frames_.push_back(std::move(frame));
        continue;
      }
    }
    unframed_.push_back(pending_[0]);
    pending_.erase(0, 1);
  }
}

void FakeUnit::actOn(const std::string& frame) {
  if (frame == "#04%info" && answersInfo_) received_.append(infoReply_);
  if (frame == "#01L1") running_ = true;
  if (frame == "#01L0") running_ = false;
}

Result<std::string> FakeUnit::read(std::size_t count) {
  if (!open_) return Status::error(StatusKind::IoError, "USB device is not open");
  if (failNextRead_) {
    failNextRead_ = false;
    return Status::error(StatusKind::IoError, "USB read failed (injected)");
  }
  std::size_t n = std::min(count, received_.size());
  // Each pending skip lets one whole read through. The read after that is clamped, and the limit
  // then resets to unlimited. For example, shortenNextRead(5, 1) leaves the first read whole and
  // cuts the second to 5 bytes.
  if (shortReadSkip_ > 0) {
    --shortReadSkip_;
  } else {
    n = std::min(n, shortRead_);
    shortRead_ = static_cast<std::size_t>(-1);
  }
  std::string out = received_.substr(0, n);
  received_.erase(0, n);
  return out;
}

Result<std::size_t> FakeUnit::queueStatus() {
  if (!open_) return Status::error(StatusKind::IoError, "USB device is not open");
  return received_.size();
}

Status FakeUnit::purge(unsigned mask) {
  if (!open_) return Status::error(StatusKind::IoError, "USB device is not open");
  purges_.push_back(mask);
  // Only the receive bit clears anything; pending_ is never touched, yet each mask asked of an
  // open unit is logged.
  if (mask & kPurgeReceive) received_.clear();
  return Status::ok();
}

}  // namespace orvex::device
