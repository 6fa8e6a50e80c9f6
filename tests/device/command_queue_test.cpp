/*
 * Checks CommandQueue against a FakeUnit that records every write, the frames it parses and its
 * purges. Each sendCommand makes one write of the whole text, adds its length to the running byte
 * count cntCmd, calls the pause callback, and echoes the text to the monitor callback with the
 * running total in parentheses. Capturing diverts frames into a list instead of the unit. The free
 * helpers sendInfoRequest and drainReceive are checked here too, and one test has two threads send
 * through the same queue concurrently.
 */
#include "device/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device/fake_unit.h"
#include "device/frames.h"

namespace orvex::device {
namespace {

// A queue over a FakeUnit whose monitor lines and pauses are kept.
struct Bench {
  FakeUnit unit;
  std::vector<std::string> monitor;
  std::vector<int> pauses;
  // The queue is declared after unit, monitor and pauses, so those members are already constructed
  // when its callbacks capture this.
  CommandQueue queue{unit, [this](const std::string& line) { monitor.push_back(line); },
                     [this](int ms) { pauses.push_back(ms); }};
  Bench() { EXPECT_TRUE(unit.open(kUnitDescription).isOk()); }
};

TEST(CommandQueue, WritesCountsPacesAndEchoesEachFrame) {
  Bench b;
  ASSERT_TRUE(b.queue.sendCommand(frames::kStopSequence).isOk());
  ASSERT_TRUE(b.queue.sendCommand(frames::kDownloadStart).isOk());
  // The stop sequence is 16 bytes and the download start 4, so the count is 16 + 4 = 20, and each
  // monitor line shows the total so far.
  EXPECT_EQ(b.queue.cntCmd(), 20);
  EXPECT_EQ(b.monitor, (std::vector<std::string>{"#02g00#01L0#01fC(16)", "#00i(20)"}));
  EXPECT_EQ(b.pauses, (std::vector<int>{10, 10}));
  // The stop sequence leaves in one write; the unit sees its three frames.
  EXPECT_EQ(b.unit.writes(), (std::vector<std::string>{"#02g00#01L0#01fC", "#00i"}));
  EXPECT_EQ(b.unit.frames(), (std::vector<std::string>{"#02g00", "#01L0", "#01fC", "#00i"}));

  // After resetCount the totals start from zero again, so the 5-byte "#01L1" is echoed with (5).
  b.queue.resetCount();
  ASSERT_TRUE(b.queue.sendCommand("#01L1").isOk());
  EXPECT_EQ(b.monitor.back(), "#01L1(5)");
  EXPECT_TRUE(b.unit.running());
}

TEST(CommandQueue, WithoutAUnitEverySendIsRefusedButStillCountedAndEchoed) {
  Bench b;
  b.unit.close();
  // With the unit closed each frame fails, yet sendAll still counts and echoes all three: their
  // lengths 11, 9 and 8 give the totals 11, 20 and 28.
  const Status sent = b.queue.sendAll(frames::infoRequest());
  EXPECT_EQ(sent.kind(), StatusKind::IoError);
  EXPECT_EQ(b.queue.cntCmd(), 11 + 9 + 8);
  EXPECT_EQ(b.monitor,
            (std::vector<std::string>{"#07?c480020(11)", "#05d00000(20)", "#04%info(28)"}));
  EXPECT_TRUE(b.unit.writes().empty());
}

TEST(CommandQueue, CaptureKeepsFramesAwayFromTheUnit) {
  Bench b;
  b.queue.startCapture();
  EXPECT_TRUE(b.queue.capturing());
  ASSERT_TRUE(b.queue.sendCommand(frames::kDownloadStart).isOk());
  ASSERT_TRUE(b.queue.sendCommand(frames::kEndMark).isOk());
  // Captured frames reach neither the unit nor the monitor and are not counted; stopCapture hands
  // them back and empties the list.
  EXPECT_EQ(b.queue.stopCapture(), (std::vector<std::string>{"#00i", "~~~~~~~~"}));
  EXPECT_FALSE(b.queue.capturing());
  EXPECT_TRUE(b.unit.writes().empty());
  EXPECT_TRUE(b.monitor.empty());
  EXPECT_EQ(b.queue.cntCmd(), 0);
  EXPECT_TRUE(b.queue.stopCapture().empty());  // a second stop gives nothing twice
}

TEST(CommandQueue, InformationRequestPurgesBothQueuesThenGetsTheReply) {
  Bench b;
  b.unit.pushReceived("stale bytes from an earlier run");
  ASSERT_TRUE(sendInfoRequest(b.queue).isOk());
  // sendInfoRequest purges both of the unit's queues once before it writes, so the stale bytes
  // cannot be taken for the reply.
  EXPECT_EQ(b.unit.purges(), (std::vector<unsigned>{kPurgeBoth}));
  EXPECT_EQ(b.unit.frames(), frames::infoRequest());
  // queueStatus gives the number of bytes waiting; the reply must be at least kInfoReplyMinBytes
  // long before it is decoded.
  const std::size_t waiting = *b.unit.queueStatus();
  ASSERT_GE(waiting, kInfoReplyMinBytes);
  const Result<InfoReply> reply = decodeInfoReply(*b.unit.read(waiting));
  ASSERT_TRUE(reply.isOk());
  EXPECT_EQ(reply->info.deviceRevision, 40);

  // No unit: the request is refused, and nothing crashes on the way.
  b.unit.close();
  EXPECT_FALSE(sendInfoRequest(b.queue).isOk());
}

TEST(CommandQueue, DrainReportsShortAndFailedReads) {
  Bench b;
  // drainReceive returns the number of bytes it read, 0 when nothing waits, and -1 for a short
  // read, a failed read or a closed unit.
  EXPECT_EQ(drainReceive(b.unit), 0);
  b.unit.pushReceived("$0000000A0001 3FC00000");
  EXPECT_EQ(drainReceive(b.unit), 22);
  EXPECT_EQ(*b.unit.queueStatus(), 0u);

  b.unit.pushReceived("0123456789");
  b.unit.shortenNextRead(4);
  EXPECT_EQ(drainReceive(b.unit), -1);
  b.unit.failNextRead();
  EXPECT_EQ(drainReceive(b.unit), -1);
  b.unit.close();
  EXPECT_EQ(drainReceive(b.unit), -1);
}

TEST(CommandQueue, SendsFromTwoThreadsStayWholeAndAreAllCounted) {
  Bench b;
  b.unit.setEcho(false);
  std::atomic<int> echoed{0};
  // A null pause callback is accepted; the echo counter is atomic because both threads call the
  // monitor callback.
  CommandQueue queue(b.unit, [&](const std::string&) { ++echoed; }, nullptr);
  auto sender = [&](std::string_view frame) {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(queue.sendCommand(frame).isOk());
  };
  std::thread gui(sender, frames::kStopSequence);
  std::thread receiver(sender, frames::kLiveRecordsIdle);
  gui.join();
  receiver.join();
  // Each stop sequence adds 16 bytes and each idle frame 6, and each of the 400 sends is echoed
  // once.
  EXPECT_EQ(queue.cntCmd(), 200 * 16 + 200 * 6);
  EXPECT_EQ(echoed.load(), 400);
  // A stop sequence parses as three frames and the idle frame as one; no stray or partial bytes
  // show that the writes of the two threads never interleaved.
  EXPECT_EQ(b.unit.frames().size(), 200u * 3 + 200u);
  EXPECT_TRUE(b.unit.unframed().empty());
  EXPECT_TRUE(b.unit.unfinished().empty());
}

TEST(CommandQueue, ADeviceRunStartReachesTheUnitFrameByFrame) {
  Bench b;
  // Only y holds a nonzero word, so the download has no frames for x or z.
  std::vector<std::uint32_t> x(frames::kMemoryWords, 0), y(frames::kMemoryWords, 0), z(frames::kMemoryWords, 0);
  y[3] = frames::floatBits(0.5f);
  std::vector<std::uint16_t> table(frames::kAddressTableEntries, 0);
  table[1] = 0x20;
  frames::DownloadImage image;
  image.execCodeText = std::string(100, 'w');
  image.x = x;
  image.y = y;
  image.z = z;
  image.addressTable = table;
  image.rateFrame = frames::runRateFrame(false, 1, false, 2.5);
  image.periodMs = 2.5;
  const Result<std::vector<std::string>> download = frames::downloadFrames(image);
  ASSERT_TRUE(download.isOk());

  b.queue.resetCount();
  ASSERT_TRUE(b.queue.sendCommand(frames::kStopSequence).isOk());
  ASSERT_TRUE(b.queue.sendAll(*download).isOk());
  ASSERT_TRUE(b.queue.sendCommand(frames::kStartProgram).isOk());

  // The unit sees the stop's three frames, every download frame, the start.
  std::vector<std::string> expected = {"#02g00", "#01L0", "#01fC"};
  expected.insert(expected.end(), download->begin(), download->end());
  expected.push_back("#01L1");
  EXPECT_EQ(b.unit.frames(), expected);
  EXPECT_TRUE(b.unit.unframed().empty());
  EXPECT_TRUE(b.unit.running());
  // No "x" or "z" frame for the empty memories.
  for (const std::string& f : b.unit.frames()) {
    EXPECT_NE(f.substr(0, 4), "#69x");
    EXPECT_NE(f.substr(0, 4), "#69z");
  }
  long total = 0;
  for (const std::string& w : b.unit.writes()) total += static_cast<long>(w.size());
  // The byte count equals the sum of all write lengths, and the monitor gets exactly one line per
  // write, its last one carrying that total.
  EXPECT_EQ(b.queue.cntCmd(), total);
  EXPECT_EQ(b.monitor.size(), b.unit.writes().size());
  EXPECT_EQ(b.monitor.back(), "#01L1(" + std::to_string(total) + ")");
}

}  // namespace
}  // namespace orvex::device
