/*
 * Tests ReceiveLoop, which reads live records from a link into a shared ReceiveShared. It arms a
 * recording after enough armed records in a row, fills the target cells block by block and sends
 * the idle rate once the recording ends. Bench ties one FakeUnit, one shared state and a send
 * callback that keeps each frame. TComThread runs such passes on its own thread over a
 * SerializedLink until it is destroyed or the link fails.
 */
#include "device/receive_loop.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <thread>

#include "device/fake_unit.h"
#include "device/frames.h"

namespace orvex::device {
namespace {

// A pass over a FakeUnit with three graph variables; sends are kept.
struct Bench {
  FakeUnit unit;
  std::shared_ptr<ReceiveShared> shared = std::make_shared<ReceiveShared>();
  std::vector<std::string> sent;
  // Declared after unit and shared, so both already exist when the loop is built from them.
  ReceiveLoop loop{unit, shared, 3, [this](std::string_view t) {
                     sent.emplace_back(t);
                     return Status::ok();
                   }};
  std::vector<float> cells;
  std::uint32_t stamp = 0;

  Bench() { EXPECT_TRUE(unit.open(kUnitDescription)); }
  // Each record's values are the stamp, twice it and three times it, with duty 0x0123, so a stored
  // row shows which record it came from.
  std::string record(char separator = ' ') {
    ++stamp;
    return FakeUnit::makeLiveRecord(stamp, 0x0123, {stamp, stamp * 2, stamp * 3}, separator);
  }
  void target(int samples, int block) {
    // Four cells per sample: the three values, then one word of duty and stamp. The -1 fill marks
    // cells never written.
    cells.assign(static_cast<std::size_t>(samples) * 4, -1.0f);
    shared->setTarget({cells.data(), samples, block});
  }
};

TEST(ReceiveLoop, ReadsWholeRecordsOnlyOnceMoreThanOneIsWaiting) {
  Bench b;
  EXPECT_EQ(b.loop.recordLength(), 40u);
  const std::string first = b.record();
  b.unit.pushReceived(first);
  EXPECT_EQ(b.loop.pass().records, 0);  // 40 waiting: not yet
  b.unit.pushReceived("x");
  EXPECT_EQ(b.loop.pass().records, 1);  // 41
  EXPECT_EQ(b.shared->latest().stamp, 1u);
  EXPECT_EQ(b.shared->latest().duty, 0x0123);
  // Garbage before "$" is skipped; commas separate as well as blanks.
  const std::string second = b.record(','), third = b.record();
  // The trailing $ supplies the extra byte that lets the last whole record be read.
  b.unit.pushReceived("noise" + second + "##" + third + "$");
  const PassResult result = b.loop.pass();
  EXPECT_EQ(result.records, 2);
  EXPECT_EQ(b.shared->latest().values, (std::vector<std::uint32_t>{3, 6, 9}));
  EXPECT_EQ(b.shared->records, 3);
}

TEST(ReceiveLoop, ArmingNeedsFourArmedRecordsInARow) {
  Bench b;
  b.target(100, 50);
  b.shared->armed = true;
  std::string three;
  for (int i = 0; i < 3; ++i) three += b.record();
  b.unit.pushReceived(three + "$");
  EXPECT_FALSE(b.loop.pass().armedNow);
  // An unarmed record starts the count again.
  b.shared->armed = false;
  b.unit.pushReceived(b.record() + "$");
  b.loop.pass();
  b.shared->armed = true;
  std::string more;
  for (int i = 0; i < 3; ++i) more += b.record();
  b.unit.pushReceived(more + "$");
  EXPECT_FALSE(b.loop.pass().armedNow);
  std::string last;
  for (int i = 0; i < 3; ++i) last += b.record();
  b.unit.pushReceived(last);
  const PassResult armed = b.loop.pass();
  EXPECT_TRUE(armed.armedNow);
  EXPECT_TRUE(b.shared->recording);
  EXPECT_FALSE(b.shared->armed);
  // Arming purges the receive queue once, so records queued after the fourth armed one are dropped
  // and the count starts at 0.
  EXPECT_EQ(b.unit.purges(), std::vector<unsigned>{kPurgeReceive});
  EXPECT_EQ(*b.unit.queueStatus(), 0u);  // the records after the arming went with the purge
  EXPECT_EQ(b.shared->count, 0);
}

TEST(ReceiveLoop, RecordingFillsBlocksAndEndsOnceWithTheIdleRate) {
  Bench b;
  // Five samples in blocks of two: the passes end blocks at 2 and 4 and complete at 5. The last
  // two of the seven records stay live values.
  b.target(5, 2);
  b.shared->armed = true;
  std::string arm;
  for (int i = 0; i < 4; ++i) arm += b.record();
  b.unit.pushReceived(arm + "$");
  ASSERT_TRUE(b.loop.pass().armedNow);

  std::vector<PassResult> passes;
  std::string rest;
  for (int i = 0; i < 7; ++i) rest += b.record();
  b.unit.pushReceived(rest + "$");
  for (int i = 0; i < 4; ++i) {
    passes.push_back(b.loop.pass());
    if (b.shared->newData) b.shared->newData = false;
  }
  EXPECT_TRUE(passes[0].blockDone);
  EXPECT_TRUE(passes[1].blockDone);
  EXPECT_TRUE(passes[2].completed);
  EXPECT_EQ(passes[3].records, 2);  // live values go on after the recording
  EXPECT_EQ(b.shared->count, 5);
  EXPECT_FALSE(b.shared->recording);
  EXPECT_EQ(b.sent, std::vector<std::string>{std::string(frames::kLiveRecordsIdle)});
  // Stored rows: the values as words, then duty and stamp in one word.
  for (int r = 0; r < 5; ++r) {
    const std::uint32_t stamp = static_cast<std::uint32_t>(5 + r);  // after the four that armed
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.cells[r * 4 + 0]), stamp) << r;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.cells[r * 4 + 2]), stamp * 3) << r;
    // The fourth cell holds the duty in the high 16 bits and the stamp in the low 16 bits.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.cells[r * 4 + 3]), (0x0123u << 16) | stamp) << r;
  }
}

TEST(ReceiveLoop, ALinkThatFailsEndsThePass) {
  Bench b;
  b.unit.pushReceived(b.record() + "$");
  b.unit.failNextRead();
  const PassResult result = b.loop.pass();
  EXPECT_FALSE(result.status.isOk());
  b.unit.close();
  EXPECT_FALSE(b.loop.pass().status.isOk());
}

// The second thread's link is closed under it. The loop waits up to five seconds for the thread to
// end and report a failure.
TEST(TComThread, PollsDisplaysAndEndsOnRequestOrFailure) {
  SerializedLink link(std::make_unique<FakeUnit>());
  ASSERT_TRUE(link.open(kUnitDescription));
  auto shared = std::make_shared<ReceiveShared>();
  std::atomic<int> displays{0};
  {
    TComThread thread(link, shared, 1, {}, [&] { ++displays; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }  // the destructor stops and joins
  EXPECT_TRUE(shared->ended);
  EXPECT_GE(displays, 1);
  EXPECT_TRUE(shared->failure().empty());

  auto unplugged = std::make_shared<ReceiveShared>();
  TComThread thread(link, unplugged, 1, {});
  link.close();  // the unit goes away under the thread
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!unplugged->ended && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(unplugged->ended);
  EXPECT_FALSE(unplugged->failure().empty());
}

TEST(ReceiveLoop, RecordingFigures) {
  EXPECT_EQ(recordingSamples(2.0, 1.0, 1), 2000);
  // 2.0 over 2.5, times 1000, is 800 samples, and a third argument of 4 leaves 200.
  EXPECT_EQ(recordingSamples(2.0, 2.5, 4), 200);
  EXPECT_EQ(recordingSamples(0.0, 1.0, 1), 0);
  EXPECT_EQ(recordingBlockLength(2.0, 2000), 800);
  EXPECT_EQ(recordingBlockLength(0.5, 500), 500);
}

}  // namespace
}  // namespace orvex::device
