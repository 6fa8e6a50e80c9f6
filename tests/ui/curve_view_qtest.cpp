// The curve window's time axis: the full view and its ticks, zooming in and
// out with the stack, and the four paging moves with their button states.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/curve_view.h"

namespace orvex::ui {
namespace {

// Tolerance, in seconds, for view edges the tests expect to land exactly; a few checks below use
// looser bounds instead.
constexpr double kTol = 1e-6;

TEST(CurveView, FullViewEndsWithTheDataAndTicksOnRoundSteps) {
  struct Row {
    double recordTime;
    double end;
    double step;
    int ticks;
  };
  const Row rows[] = {
      {1.0, 1.0, 0.2, 5}, {7.3, 7.3, 1.0, 7},   {35.0, 35.0, 5.0, 7},
      {0.55, 0.55, 0.1, 6}, {4.0, 4.0, 0.5, 8}, {1.024, 1.024, 0.2, 5},  // the FFT example's block
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.recordTime);
    CurveView view;
    // Every row uses 1000 records, so the expected end index scales the view's end against the
    // record time.
    view.reset(row.recordTime, 1000);
    view.setPlotWidth(600);
    EXPECT_FALSE(view.zoomed());
    EXPECT_NEAR(view.span().start, 0.0, kTol);
    EXPECT_NEAR(view.span().end, row.end, 1e-5);
    EXPECT_NEAR(view.span().tickStep, row.step, 1e-6);
    EXPECT_EQ(view.span().tickCount, row.ticks);
    EXPECT_EQ(view.span().first, 0);
    // For the full view the end is the record time, so this always comes to 1000.
    EXPECT_EQ(view.span().endIndex, static_cast<int>(1000 * view.span().end / row.recordTime));
  }
}

// With 1 s of data, 79 pixels leave room for only one tick interval while 80 already give the five
// of 0.2 s.
TEST(CurveView, NarrowPlotGetsOneTickIntervalAndEmptyRecordingGivesEmptyView) {
  CurveView view;
  view.reset(1.0, 100);
  view.setPlotWidth(79);
  EXPECT_EQ(view.span().tickCount, 1);
  view.setPlotWidth(80);
  EXPECT_EQ(view.span().tickCount, 5);

  CurveView empty;
  // No time and no records: the view spans no record at all, and zooming in is refused as too
  // narrow rather than pushing a level.
  empty.reset(0.0, 0);
  empty.setPlotWidth(500);
  EXPECT_EQ(empty.span().first, empty.span().endIndex);
  EXPECT_EQ(empty.zoomIn(), CurveView::Zoom::tooNarrow);
  EXPECT_FALSE(empty.zoomed());
}

// A page moves by the view's width and a tick by its tick step of 0.05 s; either is clamped so the
// width is kept inside 0 to 1.5 s. For example, [0, 1] plus a page would be [1, 2] and is held at
// [0.5, 1.5]. The last two fields are the expected left and right button states.
TEST(CurveView, PagingMovesAndClampsAsTheButtonsDo) {
  struct Row {
    const char* what;
    double start;
    double end;
    CurveView::Move move;
    double newStart;
    double newEnd;
    bool left;
    bool right;
  };
  // Record time 1.5 s; the views are reached by zooming between times.
  const Row rows[] = {
      {"right page reaching the end", 0.0, 1.0, CurveView::Move::nextPage, 0.5, 1.5, true, false},
      {"right page within", 0.0, 0.5, CurveView::Move::nextPage, 0.5, 1.0, true, true},
      {"right tick", 0.0, 0.5, CurveView::Move::nextTick, 0.05, 0.55, true, true},
      {"right tick at the end", 1.0, 1.45, CurveView::Move::nextTick, 1.05, 1.5, true, false},
      {"right at the end does nothing", 1.0, 1.5, CurveView::Move::nextPage, 1.0, 1.5, true, false},
      {"left page within", 1.0, 1.5, CurveView::Move::previousPage, 0.5, 1.0, true, true},
      {"left page reaching 0", 0.4, 0.9, CurveView::Move::previousPage, 0.0, 0.5, false, true},
      {"left tick", 0.4, 0.9, CurveView::Move::previousTick, 0.35, 0.85, true, true},
      {"left tick reaching 0", 0.05, 0.55, CurveView::Move::previousTick, 0.0, 0.5, false, true},
      {"left at 0 does nothing", 0.0, 0.5, CurveView::Move::previousPage, 0.0, 0.5, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CurveView view;
    view.reset(1.5, 1500);
    view.setPlotWidth(500);
    // The starting view is asserted exact first, so a failure below points at the move and not at
    // the zoom.
    ASSERT_EQ(view.zoomInBetween(row.start, row.end), CurveView::Zoom::done);
    ASSERT_NEAR(view.span().start, row.start, kTol);
    ASSERT_NEAR(view.span().end, row.end, kTol);
    view.move(row.move);
    EXPECT_NEAR(view.span().start, row.newStart, kTol);
    EXPECT_NEAR(view.span().end, row.newEnd, kTol);
    // 1500 records over 1.5 s is 1000 per second, so a start of 0.5 s is record 500.
    EXPECT_EQ(view.span().first, static_cast<int>(1500 * view.span().start / 1.5));
    EXPECT_EQ(view.canMoveLeft(), row.left);
    EXPECT_EQ(view.canMoveRight(), row.right);
  }
}

// At depth 0 every move leaves the view as it is, and no paging or zoom-out is offered.
TEST(CurveView, FullViewIgnoresPagingAndItsButtonsAreOff) {
  CurveView view;
  view.reset(7.3, 730);
  view.setPlotWidth(500);
  for (CurveView::Move move : {CurveView::Move::nextPage, CurveView::Move::previousTick}) {
    view.move(move);
    EXPECT_NEAR(view.span().start, 0.0, kTol);
    EXPECT_NEAR(view.span().end, 7.3, 1e-5);
  }
  EXPECT_FALSE(view.canMoveLeft());
  EXPECT_FALSE(view.canMoveRight());
  EXPECT_FALSE(view.canZoomOut());
}

TEST(CurveView, ZoomInHalvesAndCursorZoomRoundsToRoundTimes) {
  CurveView view;
  view.reset(8.0, 8000);
  view.setPlotWidth(500);
  // Zooming in from the full 8 s halves the width to [0, 4], with 8 ticks of 0.5 s, at depth 1; it
  // starts at 0, so only rightward moves are possible.
  ASSERT_EQ(view.zoomIn(), CurveView::Zoom::done);
  EXPECT_NEAR(view.span().end, 4.0, kTol);
  EXPECT_NEAR(view.span().tickStep, 0.5, kTol);
  EXPECT_EQ(view.span().tickCount, 8);
  EXPECT_TRUE(view.zoomed());
  EXPECT_EQ(view.depth(), 1);
  EXPECT_FALSE(view.canMoveLeft());
  EXPECT_TRUE(view.canMoveRight());

  // Between 1.23 s and 2.61 s: both cursors stay in sight (rounding the
  // start and the span separately gave 1.2 to 2.6 and lost the right one),
  // the edges on ticks of 0.2.
  ASSERT_EQ(view.zoomInBetween(2.61, 1.23), CurveView::Zoom::done);
  // The times are given in reverse order here, so the zoom sorts them. Record 1200 follows from
  // 8000 records over 8 s at 1.2 s.
  EXPECT_NEAR(view.span().start, 1.2, 1e-5);
  EXPECT_NEAR(view.span().end, 2.8, 1e-5);
  EXPECT_NEAR(view.span().tickStep, 0.2, 1e-6);
  EXPECT_EQ(view.span().tickCount, 8);
  EXPECT_EQ(view.span().first, 1200);
  EXPECT_EQ(view.depth(), 2);

  // The case a user met: cursors at 2.31 and 3.986, and zooms repeated.
  const struct {
    double a, b;
  } pairs[] = {{2.31, 3.986}, {2.52, 2.83}, {2.611, 2.6125}};
  CurveView again;
  // Ten times as many records as above, so the narrowest pair, 1.5 ms apart, still covers 15
  // records and is not refused as too narrow.
  again.reset(8.0, 80000);
  again.setPlotWidth(500);
  for (const auto& p : pairs) {
    ASSERT_EQ(again.zoomInBetween(p.a, p.b), CurveView::Zoom::done);
    EXPECT_LE(again.span().start, p.a);
    EXPECT_GE(again.span().end, p.b);
    const double step = again.span().tickStep;
    // The step divided by its power of ten: 0.05 gives 5. Only 1, 2 or 5 are accepted.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
        << step;
    // The start must be a whole multiple of the step.
    EXPECT_NEAR(std::remainder(again.span().start, step), 0.0, step * 1e-6);
  }

  // A cursor at the full view's left edge gives a start of 0.
  CurveView edge;
  edge.reset(1.0, 1000);
  edge.setPlotWidth(500);
  ASSERT_EQ(edge.zoomInBetween(0.0, 0.37), CurveView::Zoom::done);
  EXPECT_NEAR(edge.span().start, 0.0, kTol);
  EXPECT_NEAR(edge.span().end, 0.4, 1e-5);
  EXPECT_NEAR(edge.span().tickStep, 0.05, 1e-6);
}

TEST(CurveView, ZoomOutReturnsToThePreviousViewKeptAtThePresentPlace) {
  CurveView view;
  view.reset(8.0, 800);
  view.setPlotWidth(500);
  ASSERT_EQ(view.zoomIn(), CurveView::Zoom::done);  // [0, 4]
  ASSERT_EQ(view.zoomIn(), CurveView::Zoom::done);  // [0, 2]
  view.move(CurveView::Move::nextPage);             // [2, 4]
  view.move(CurveView::Move::nextPage);             // [4, 6]
  // The popped view keeps its width of 4 s and is shifted just far enough to contain the present
  // [4, 6], giving [2, 6]; record 200 is 2 s at 100 records per second.
  view.zoomOut();                                   // [0, 4] shifted to end at 6
  EXPECT_NEAR(view.span().start, 2.0, kTol);
  EXPECT_NEAR(view.span().end, 6.0, kTol);
  EXPECT_EQ(view.span().first, 200);
  EXPECT_EQ(view.depth(), 1);
  EXPECT_TRUE(view.zoomed());

  view.zoomOut();  // from one level deep: the full view
  EXPECT_FALSE(view.zoomed());
  EXPECT_EQ(view.depth(), 0);
  EXPECT_NEAR(view.span().end, 8.0, kTol);
  view.zoomOut();  // nothing at depth 0
  EXPECT_NEAR(view.span().end, 8.0, kTol);

  // A view moved before the popped one begins where the present one does.
  ASSERT_EQ(view.zoomInBetween(4.0, 6.0), CurveView::Zoom::done);
  ASSERT_EQ(view.zoomIn(), CurveView::Zoom::done);  // [4, 5]
  view.move(CurveView::Move::previousPage);         // [3, 4]
  // Here the popped [4, 6] is shifted left by 1 s to contain [3, 4], giving [3, 5].
  view.zoomOut();
  EXPECT_NEAR(view.span().start, 3.0, kTol);
  EXPECT_NEAR(view.span().end, 5.0, kTol);
}

TEST(CurveView, ZoomStopsAtTwoRecordsAndAtTheStackDepth) {
  CurveView view;
  // 8 records over 1 s: the halvings reach 4, then 2 records, and a third, down to one record, is
  // refused with depth and view unchanged at [0, 0.25].
  view.reset(1.0, 8);
  view.setPlotWidth(500);
  EXPECT_EQ(view.zoomIn(), CurveView::Zoom::done);  // 4 records
  EXPECT_EQ(view.zoomIn(), CurveView::Zoom::done);  // 2 records
  EXPECT_EQ(view.zoomIn(), CurveView::Zoom::tooNarrow);
  EXPECT_EQ(view.depth(), 2);
  EXPECT_NEAR(view.span().end, 0.25, kTol);

  CurveView deep;
  // So many records that the two-record limit is never reached.
  deep.reset(1.0, 2'000'000'000);
  deep.setPlotWidth(500);
  // 0.999 of the view rounds up to the same span: only the depth stops it.
  CurveView::Zoom outcome = CurveView::Zoom::done;
  while (outcome == CurveView::Zoom::done) outcome = deep.zoomInBetween(0.0, deep.span().end * 0.999);
  // The loop stops on the first outcome other than done, which must be the depth limit.
  EXPECT_EQ(outcome, CurveView::Zoom::tooDeep);
  EXPECT_EQ(deep.depth(), CurveView::kMaxDepth);
}

// 500 pixels over 1 s gives 2 ms per pixel. xAt does not clamp: 2.0 s maps to pixel 1000, beyond
// the plot.
TEST(CurveView, PixelsAndTimesConvertOverThePlotWidth) {
  CurveView view;
  view.reset(1.0, 1000);
  view.setPlotWidth(500);
  EXPECT_NEAR(view.timeAt(250), 0.5, kTol);
  EXPECT_EQ(view.xAt(0.5), 250);
  EXPECT_EQ(view.xAt(0.0), 0);
  EXPECT_EQ(view.xAt(2.0), 1000);
}

}  // namespace
}  // namespace orvex::ui
