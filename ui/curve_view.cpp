#include "ui/curve_view.h"

#include <algorithm>
#include <cmath>

#include "base/text_helpers.h"
#include "ui/curve_scale.h"

namespace orvex::ui {

namespace {

constexpr double kPagingSlack = 0.0001;  // s: a left page closer than this to 0 snaps to 0
constexpr int kFreeTickSpacing = 100;    // pixels per tick of a free view, about

}  // namespace

void CurveView::reset(double recordTime, int recordLength) {
  recTime = std::isfinite(recordTime) && recordTime > 0.0 ? recordTime : 0.0;
  length = std::max(recordLength, 0);
  stack.clear();
  isZoomed = false;
  layOutFull();
}

void CurveView::setPlotWidth(int pixels) {
  width = std::max(pixels, 1);
  if (!isZoomed) layOutFull();
}

void CurveView::layOutFull() {
  if (!(recTime > 0.0) || width < kMinTickedWidth) {
    float step = 1.0f;
    // RoundTime takes a record time of 0 to an empty view from 0 to 0.
    const double end = base::RoundTime(static_cast<float>(recTime), true, step);
    setTimes(0.0, end);
    now.tickStep = step;
    now.tickCount = ticksFor(end, step);
    now.freeTicks = false;
    return;
  }
  // The axis ends with the data (1.024 s of an FFT block is not drawn to
  // 1.2 s), its ticks on 1, 2 or 5 times a power of ten inside it.
  setTimes(0.0, recTime);
  now.tickStep = niceStep(recTime, 8);
  now.tickCount = std::max(1, static_cast<int>(std::lround(recTime / now.tickStep)));
  now.freeTicks = std::fabs(std::remainder(recTime, now.tickStep)) > now.tickStep * 1e-6;
}

int CurveView::ticksFor(double span, double step) const {
  if (width < kMinTickedWidth || step <= 0.0) return 1;
  return std::max(1, static_cast<int>(std::lround(span / step)));
}

int CurveView::indexAt(double time) const {
  if (recTime <= 0.0) return 0;
  const double index = static_cast<double>(length) * time / recTime;
  if (index <= 0.0) return 0;
  if (index >= 2.0e9) return 2'000'000'000;
  return static_cast<int>(index);
}

void CurveView::setTimes(double start, double end) {
  now.start = start;
  now.end = end;
  now.first = indexAt(start);
  now.endIndex = indexAt(end);
}

double CurveView::timeAt(int x) const { return now.start + x * (now.end - now.start) / width; }

int CurveView::xAt(double time) const {
  const double span = now.end - now.start;
  if (span <= 0.0) return 0;
  const double x = (time - now.start) * width / span;
  return static_cast<int>(std::clamp(std::floor(x + 0.5), -1.0e6, 1.0e6));
}

bool CurveView::tooNarrow(double start, double end) const {
  if (recTime <= 0.0) return true;
  return (end - start) * length / recTime < kMinRecords || end <= start;
}

CurveView::Zoom CurveView::zoomIn() {
  if (depth() >= kMaxDepth) return Zoom::tooDeep;
  const double end = (now.start + now.end) / 2.0;
  if (tooNarrow(now.start, end)) return Zoom::tooNarrow;
  stack.push_back(now);
  const double step = now.tickStep / 2.0;
  const int ticks = now.tickCount;
  setTimes(now.start, end);
  now.tickStep = step;
  now.tickCount = ticks;
  isZoomed = true;
  return Zoom::done;
}

CurveView::Zoom CurveView::zoomInBetween(double t1, double t2) {
  if (depth() >= kMaxDepth) return Zoom::tooDeep;
  const double left = std::max(0.0, std::min(t1, t2));
  const double right = std::max(t1, t2);
  if (!(right > left)) return Zoom::tooNarrow;
  // Both cursors stay in sight, and the ticks fall on 1, 2 or 5 times a
  // power of ten: the edges are the multiples of that step around them.
  const double step = niceStep(right - left, 10);
  const double start = std::floor(left / step + 1e-9) * step;
  double end = std::ceil(right / step - 1e-9) * step;
  if (end <= start) end = start + step;
  if (tooNarrow(start, end)) return Zoom::tooNarrow;
  stack.push_back(now);
  setTimes(start, end);
  now.tickStep = step;
  now.tickCount = std::max(1, static_cast<int>(std::lround((end - start) / step)));
  now.freeTicks = false;
  isZoomed = true;
  return Zoom::done;
}

void CurveView::zoomOut() {
  if (stack.empty()) return;
  if (stack.size() == 1) {
    showFull();
    return;
  }
  ViewSpan previous = stack.back();
  stack.pop_back();
  double shift = 0.0;
  if (now.start < previous.start) {
    shift = now.start - previous.start;
  } else if (now.end > previous.end) {
    shift = now.end - previous.end;
  }
  setTimes(previous.start + shift, previous.end + shift);
  now.tickStep = previous.tickStep;
  now.tickCount = previous.tickCount;
  now.freeTicks = previous.freeTicks;
}

void CurveView::showFull() {
  stack.clear();
  isZoomed = false;
  layOutFull();
}

// Times come from single-precision rounding: a view within a millionth of
// the record time of its end has reached it.
bool CurveView::reachesEnd(double time) const { return time >= recTime - 1e-6 * recTime; }

bool CurveView::endReached() const { return reachesEnd(now.end); }

void CurveView::move(Move how) {
  if (!isZoomed) return;
  const double w = now.end - now.start;
  // The last page ends at the record time; a view wider than the recording
  // starts at 0 instead of before it.
  const double lastStart = std::max(recTime - w, 0.0);
  double start = now.start;
  switch (how) {
    case Move::nextPage:
      if (endReached()) return;
      start = reachesEnd(now.end + w) ? lastStart : now.end;
      break;
    case Move::nextTick:
      if (endReached()) return;
      start = reachesEnd(now.end + now.tickStep) ? lastStart : now.start + now.tickStep;
      break;
    case Move::previousPage:
      if (now.start <= 0.0) return;
      start = now.start - w > kPagingSlack ? now.start - w : 0.0;
      break;
    case Move::previousTick:
      start = now.start - now.tickStep > kPagingSlack ? now.start - now.tickStep : 0.0;
      break;
  }
  const double step = now.tickStep;
  const int ticks = now.tickCount;
  setTimes(start, start + w);
  now.tickStep = step;
  now.tickCount = ticks;
}

void CurveView::setFreeSpan(double start, double end) {
  setTimes(start, end);
  now.tickStep = niceStep(end - start, width < kMinTickedWidth ? 1 : std::max(width / kFreeTickSpacing, 2));
  now.tickCount = std::max(1, static_cast<int>(std::lround((end - start) / now.tickStep)));
  now.freeTicks = true;
}

CurveView::Zoom CurveView::zoomAround(double time, double factor) {
  if (recTime <= 0.0 || !(factor > 0.0)) return Zoom::tooNarrow;
  const double span = now.end - now.start;
  const double wanted = span / factor;
  if (wanted >= recTime) {
    showFull();
    return Zoom::done;
  }
  time = std::clamp(time, now.start, now.end);
  const double share = span > 0.0 ? (time - now.start) / span : 0.0;
  double start = time - share * wanted;
  start = std::clamp(start, 0.0, recTime - wanted);
  if (tooNarrow(start, start + wanted)) return Zoom::tooNarrow;
  if (!isZoomed) {
    if (depth() >= kMaxDepth) return Zoom::tooDeep;
    stack.push_back(now);
  }
  isZoomed = true;
  setFreeSpan(start, start + wanted);
  return Zoom::done;
}

void CurveView::slideBy(double seconds) {
  if (!isZoomed || !std::isfinite(seconds)) return;
  const double w = now.end - now.start;
  const double start = std::clamp(now.start + seconds, 0.0, std::max(recTime - w, 0.0));
  const double step = now.tickStep;
  const int ticks = now.tickCount;
  // Ticks stay on round times once the edges leave them.
  const bool free = now.freeTicks || std::fabs(std::remainder(start - now.start, step)) > step * 1e-6;
  setTimes(start, start + w);
  now.tickStep = step;
  now.tickCount = ticks;
  now.freeTicks = free;
}

void CurveView::showStart() {
  if (!isZoomed) return;
  slideBy(-now.start);
}

void CurveView::showEnd() {
  if (!isZoomed) return;
  slideBy(recTime - now.end);
}

}  // namespace orvex::ui
