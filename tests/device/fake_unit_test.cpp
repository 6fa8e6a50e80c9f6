/*
 * Tests FakeUnit, the in-memory link used by the device tests. It opens only under
 * kUnitDescription while attached, and it splits written bytes into frames across write calls. It
 * queues the information reply when asked and tracks the run state from the L frames. A test can
 * also fail or shorten the next read, echo writes and record purges.
 */
#include "device/fake_unit.h"

#include <gtest/gtest.h>

namespace orvex::device {
namespace {

// Returns the unit even when opening fails; EXPECT_TRUE only records the failure.
FakeUnit openedUnit() {
  FakeUnit unit;
  EXPECT_TRUE(unit.open(kUnitDescription).isOk());
  return unit;
}

TEST(FakeUnit, OpensOnlyByTheUnitsDescriptionAndWhenAttached) {
  FakeUnit unit;
  EXPECT_FALSE(unit.open("Vevodo Dededuru").isOk());
  EXPECT_FALSE(unit.isOpen());
  EXPECT_TRUE(unit.open(kUnitDescription).isOk());
  unit.close();
  EXPECT_FALSE(unit.write("#01L0").isOk());  // a closed link refuses, like the bridge

  FakeUnit absent;
  absent.setAttached(false);
  EXPECT_EQ(absent.open(kUnitDescription).kind(), StatusKind::NotFound);
  ASSERT_TRUE(absent.listDevices().isOk());
  EXPECT_TRUE(absent.listDevices()->empty());
  EXPECT_EQ(unit.listDevices()->size(), 1u);
}

TEST(FakeUnit, SplitsWritesIntoFramesAcrossCallBoundaries) {
  FakeUnit unit = openedUnit();
  ASSERT_TRUE(unit.write("#02g00#01L0#01fC").isOk());
  ASSERT_TRUE(unit.write("#04p0").isOk());
  // A frame stays unfinished until its header's argument length is met: "#04p0" waits for three
  // more characters.
  EXPECT_EQ(unit.unfinished(), "#04p0");
  ASSERT_TRUE(unit.write("3E8~~~~").isOk());
  ASSERT_TRUE(unit.write("~~~~x#00i").isOk());
  const std::vector<std::string> expected = {"#02g00", "#01L0", "#01fC", "#04p03E8", "~~~~~~~~", "#00i"};
  // The four tildes from each of two writes join into one eight-tilde frame, and the x after them
  // belongs to no frame.
  EXPECT_EQ(unit.frames(), expected);
  EXPECT_EQ(unit.unframed(), "x");
  EXPECT_EQ(unit.writes().size(), 4u);
  EXPECT_TRUE(unit.unfinished().empty());
}

TEST(FakeUnit, AnswersTheInformationRequestAndFollowsStartStop) {
  FakeUnit unit = openedUnit();
  FakeUnit::ReplyFields fields;
  fields.revision = 22;
  unit.setInfoReply(FakeUnit::makeInfoReply(fields));
  ASSERT_TRUE(unit.write("#07?c480020#05d00000").isOk());
  // The first two request frames queue nothing. Only "%info" queues the stored reply, with the
  // revision at offsets 12 to 15.
  EXPECT_EQ(*unit.queueStatus(), 0u);
  ASSERT_TRUE(unit.write("#04%info").isOk());
  const std::size_t waiting = *unit.queueStatus();
  EXPECT_GE(waiting, 124u);
  const Result<std::string> reply = unit.read(waiting);
  ASSERT_TRUE(reply.isOk());
  EXPECT_EQ(reply->substr(12, 4), "0022");
  EXPECT_NE(reply->find("EXID=0000"), std::string::npos);

  ASSERT_TRUE(unit.write("#01L1").isOk());
  EXPECT_TRUE(unit.running());
  ASSERT_TRUE(unit.write("#01L0").isOk());
  EXPECT_FALSE(unit.running());

  unit.setAnswersInfo(false);
  ASSERT_TRUE(unit.write("#04%info").isOk());
  EXPECT_EQ(*unit.queueStatus(), 0u);
}

TEST(FakeUnit, InjectedFaultsHitOnlyTheNextRead) {
  FakeUnit unit = openedUnit();
  unit.pushReceived("$0123456789ABCDEF");
  unit.failNextRead();
  // The failed read consumes nothing, so the shortened read after it still starts at the $.
  EXPECT_EQ(unit.read(4).status().kind(), StatusKind::IoError);
  unit.shortenNextRead(3);
  EXPECT_EQ(*unit.read(8), "$01");
  EXPECT_EQ(*unit.read(4), "2345");
  EXPECT_EQ(*unit.read(100), "6789ABCDEF");  // never more than is waiting
}

TEST(FakeUnit, ReceivePurgeDropsWaitingBytesAndEchoReturnsWrites) {
  FakeUnit unit = openedUnit();
  unit.setEcho(true);
  ASSERT_TRUE(unit.write("#00i").isOk());
  EXPECT_EQ(*unit.queueStatus(), 4u);
  ASSERT_TRUE(unit.purge(kPurgeTransmit).isOk());
  EXPECT_EQ(*unit.queueStatus(), 4u);
  ASSERT_TRUE(unit.purge(kPurgeReceive).isOk());
  EXPECT_EQ(*unit.queueStatus(), 0u);
  // purges() lists each purge's flags in call order, transmit as 2 and receive as 1.
  EXPECT_EQ(unit.purges(), (std::vector<unsigned>{2, 1}));
}

}  // namespace
}  // namespace orvex::device
