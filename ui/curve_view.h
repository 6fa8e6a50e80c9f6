// The time axis of the curve window: which stretch of a recording is on
// show, its tick step, and the stack of earlier views that zooming out
// returns to. Plain arithmetic on seconds and pixels, so the window, the
// picture export of orvexs-cli and the tests all move the view alike.
//
// The full view runs from 0 to the record time rounded up to a round time;
// a zoomed view is any stretch the zoom and paging commands made. Record
// indices always follow from the times: first = trunc(length x start / record
// time), end = trunc(length x end / record time).
#pragma once

#include <vector>

namespace orvex::ui {

// One view: the six values a zoom pushes.
struct ViewSpan {
  double start = 0.0;     // s
  double end = 0.0;       // s
  int first = 0;          // first record on show
  int endIndex = 0;       // one past the last record on show
  double tickStep = 1.0;  // s between time ticks
  int tickCount = 1;      // tick intervals across the plot
  // Ticks at the multiples of tickStep inside the view, wherever its edges
  // lie (wheel zoom and drag), instead of from the start on.
  bool freeTicks = false;
};

class CurveView {
 public:
  static constexpr int kMaxDepth = 256;      // earlier views kept
  static constexpr int kMinTickedWidth = 80; // a narrower plot gets one tick interval
  static constexpr int kMinRecords = 2;      // a zoom never shows fewer records than this

  enum class Zoom { done, tooNarrow, tooDeep };
  enum class Move { nextPage, nextTick, previousPage, previousTick };

  // A recording of recordLength rows laid out over recordTime seconds,
  // shown whole; the stack is emptied.
  void reset(double recordTime, int recordLength);

  // The plot width in pixels: the full view's tick count and the
  // pixel-to-time conversions depend on it.
  void setPlotWidth(int pixels);
  int plotWidth() const { return width; }

  const ViewSpan& span() const { return now; }
  bool zoomed() const { return isZoomed; }
  int depth() const { return static_cast<int>(stack.size()); }
  double recordTime() const { return recTime; }
  int recordLength() const { return length; }

  // Time under plot pixel x, and the pixel of a time (may lie off the plot).
  double timeAt(int x) const;
  int xAt(double time) const;

  // Halves the view: the end moves to the middle, the tick step halves.
  Zoom zoomIn();
  // Shows the stretch between two times (cursor positions), rounded to
  // round times: the start downward, the span upward.
  Zoom zoomInBetween(double t1, double t2);
  // Back to the previous view, moved so that it still covers the present
  // one's start (or end). From one level deep it is the full view.
  void zoomOut();
  void showFull();
  // The paging commands; they act on zoomed views only.
  void move(Move how);

  // Wheel and keys: the view narrows (factor above 1) or widens around a
  // time that keeps its place on the plot, within the recording. Leaving the
  // full view keeps it on the stack; widening to the whole recording is the
  // full view again.
  Zoom zoomAround(double time, double factor);
  // Drag: the view slides by a time, within the recording (zoomed views only).
  void slideBy(double seconds);
  // Home and End: the same width at the start or the end of the recording.
  void showStart();
  void showEnd();

  // States of the paging buttons: left ones, right ones, zoom-out and full view.
  bool canMoveLeft() const { return isZoomed && now.start > 0.0; }
  bool canMoveRight() const { return isZoomed && !endReached(); }
  bool canZoomOut() const { return isZoomed; }

 private:
  void layOutFull();
  bool endReached() const;  // the view ends at the record time (within rounding)
  bool reachesEnd(double time) const;
  void setTimes(double start, double end);
  int indexAt(double time) const;
  int ticksFor(double span, double step) const;
  bool tooNarrow(double start, double end) const;
  void setFreeSpan(double start, double end);

  double recTime = 0.0;
  int length = 0;
  int width = 1;
  bool isZoomed = false;
  ViewSpan now;
  std::vector<ViewSpan> stack;
};

}  // namespace orvex::ui
