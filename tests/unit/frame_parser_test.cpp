/*
 * Checks that FrameParser splits a byte stream into frames, end marks and garbage runs the same
 * way however the stream is cut into writes. It also checks that garbage is set aside without
 * losing the frames after it, and that an unfinished frame waits in pending() until more bytes
 * come or reset() drops it.
 */
#include "unit/frame_parser.h"

#include <gtest/gtest.h>

namespace orvex::unit {
namespace {

// The stream as the unit sees it: frames as "C:argument", the end mark as
// "~", garbage runs as "?" + the bytes.
std::vector<std::string> describe(const std::vector<UnitFrame>& frames) {
  std::vector<std::string> out;
  for (const UnitFrame& f : frames) {
    if (f.kind == UnitFrame::Kind::frame) out.push_back(std::string(1, f.command) + ":" + f.argument);
    if (f.kind == UnitFrame::Kind::endMark) out.emplace_back("~");
    if (f.kind == UnitFrame::Kind::garbage) out.push_back("?" + f.argument);
  }
  return out;
}

// In each frame here the two digits after '#' equal the argument's length: '#13y' is followed by
// the 13 characters 003013FC00000. The eight '~' together make one end mark.
const std::string kStream =
    "#02g00#01L0#01fC#00i#10+\\v001c002\\#13y00301" "3FC00000" "#07%saveCmd~~~~~~~~#08%writeCmd#04%info";
const std::vector<std::string> kExpected = {"g:00", "L:0", "f:C", "i:", "+:\\v001c002\\", "y:003013FC00000",
                                            "%:saveCmd", "~", "%:writeCmd", "%:info"};

TEST(FrameParser, SameFramesWhereverTheWritesAreCut) {
  // Every cut from 0 to the full size, both ends included, so each frame is split at each of its
  // bytes once, and nothing may be left pending after both halves.
  for (std::size_t cut = 0; cut <= kStream.size(); ++cut) {
    FrameParser parser;
    std::vector<std::string> got = describe(parser.feed(kStream.substr(0, cut)));
    for (std::string& more : describe(parser.feed(kStream.substr(cut)))) got.push_back(std::move(more));
    EXPECT_EQ(got, kExpected) << "cut at " << cut;
    EXPECT_TRUE(parser.pending().empty());
  }
  // One byte per write.
  FrameParser parser;
  std::vector<std::string> got;
  for (char c : kStream) {
    for (std::string& more : describe(parser.feed(std::string(1, c)))) got.push_back(std::move(more));
  }
  EXPECT_EQ(got, kExpected);
  EXPECT_EQ(parser.garbageBytes(), 0u);
}

TEST(FrameParser, GarbageIsSetAsideAndFramesAfterItSurvive) {
  struct Row {
    std::string bytes;
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"xyz#01L1", {"?xyz", "L:1"}},
      {"#01L1\r\n#01L0", {"L:1", "?\r\n", "L:0"}},
      {"#x1#01L1", {"?#x1", "L:1"}},
      {"#1x#01L1", {"?#1x", "L:1"}},
      {"~~~#01L1", {"?~~~", "L:1"}},
      {std::string("\0\xff#", 3) + "01L1", {std::string("?\0\xff", 3), "L:1"}},
      {"##01L1", {"?#", "L:1"}},
      {"#00i#00i", {"i:", "i:"}},
  };
  for (const Row& row : rows) {
    FrameParser parser;
    EXPECT_EQ(describe(parser.feed(row.bytes)), row.expected) << row.bytes;
  }
}

TEST(FrameParser, UnfinishedFrameWaitsAndResetForgetsIt) {
  FrameParser parser;
  // The '#13' frame has only three of its 13 argument characters, so nothing is returned and the
  // bytes stay in pending().
  EXPECT_TRUE(parser.feed("#13y003").empty());
  EXPECT_EQ(parser.pending(), "#13y003");
  EXPECT_TRUE(parser.feed("#").empty());
  // After reset the held bytes are gone, so '#01L1' gives only its own frame and no garbage from
  // the earlier '#'.
  parser.reset();
  EXPECT_EQ(describe(parser.feed("#01L1")), std::vector<std::string>{"L:1"});
  // "~~~~" may still become the end mark.
  EXPECT_TRUE(parser.feed("~~~~").empty());
  EXPECT_EQ(describe(parser.feed("~~~~")), std::vector<std::string>{"~"});
}

}  // namespace
}  // namespace orvex::unit
