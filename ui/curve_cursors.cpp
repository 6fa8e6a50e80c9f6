/*
 * Turns left clicks and pointer moves into the states of the two measuring cursors A and B, and
 * builds their label texts from the stored times. click picks the cursor a click acts on: with
 * both placed, the nearer one follows again; a following B is put down; a click near A's line, or
 * while A is not placed, toggles A; otherwise B is toggled. move carries every following cursor to
 * the pointer. backUp and restore keep one copy of both cursors across a cursor zoom.
 */
#include "ui/curve_cursors.h"

#include <cmath>
#include <cstdlib>

#include "engine/number_text.h"

namespace orvex::ui {

namespace {

constexpr double kMillisecondsBelow = 0.1;  // s: shorter times read in ms
constexpr double kShortestPeriod = 0.0001;  // s: no frequency for a smaller difference

// The absolute value picks the unit, so a negative time is scaled the same way as a positive one.
// Example: 0.02 s is under 0.1 s, so 20 is formatted and gets "ms"; 0.25 s stays in seconds.
std::string secondsOrMilliseconds(double seconds, int digits) {
  if (std::fabs(seconds) < kMillisecondsBelow) return engine::generalNumber(seconds * 1000.0, digits) + "ms";
  return engine::generalNumber(seconds, digits) + "s";
}

// drawn is set together with following, so labels and bothDrawn see the line from the click on,
// before any move arrives.
void startFollowing(CursorLine& cursor, int x, double time) {
  cursor.following = true;
  cursor.drawn = true;
  cursor.x = x;
  cursor.time = time;
}

// A following cursor is put down; any other starts following.
void toggle(CursorLine& cursor, int x, double time) {
  if (cursor.following) {
    cursor.following = false;
  } else {
    startFollowing(cursor, x, time);
  }
}

}  // namespace

std::string cursorTimeText(double seconds) { return secondsOrMilliseconds(seconds, 4); }

void CurveCursors::clear() {
  a = CursorLine{};
  b = CursorLine{};
}

void CurveCursors::reset() {
  clear();
  savedA = CursorLine{};
  savedB = CursorLine{};
  saved = false;
}

// The checks run in order and the first that matches decides the click.
void CurveCursors::click(int x, double time) {
  // Both placed means neither follows, so this click re-grabs one of them.
  if (bothPlaced()) {
    // The nearer one takes up the pointer again; a tie goes to B.
    CursorLine& nearer = std::abs(x - a.x) < std::abs(x - b.x) ? a : b;
    startFollowing(nearer, x, time);
    return;
  }
  // B only follows after A was placed, so this click puts B down where move last left it; the
  // click's own x and time are not used.
  if (b.following) {
    b.following = false;
    return;
  }
  // drawn is checked so that a cleared A lying at x 0 cannot be grabbed; a following A is put
  // down, a placed A follows again.
  if (a.drawn && std::abs(x - a.x) <= kGrabDistance) {
    toggle(a, x, time);
  } else if (!a.placed()) {
    toggle(a, x, time);
  } else {
    toggle(b, x, time);
  }
}

// Both cursors are visited, so one pointer move can carry both; the return value tells the caller
// whether anything needs redrawing.
bool CurveCursors::move(int x, double time) {
  bool moved = false;
  for (CursorLine* cursor : {&a, &b}) {
    if (!cursor->following) continue;
    cursor->x = x;
    cursor->time = time;
    cursor->drawn = true;
    moved = true;
  }
  return moved;
}

void CurveCursors::stopFollowing() {
  a.following = false;
  b.following = false;
}

// following is cleared in the copies so that a restored cursor does not chase the pointer.
void CurveCursors::backUp() {
  savedA = a;
  savedB = b;
  savedA.following = false;
  savedB.following = false;
  saved = true;
}

// saved is cleared, so a second restore without a new backUp returns false and leaves a and b as
// they are.
bool CurveCursors::restore() {
  if (!saved) return false;
  a = savedA;
  b = savedB;
  saved = false;
  return true;
}

std::string CurveCursors::labelA() const { return a.drawn ? "Ta=" + cursorTimeText(a.time) : std::string(); }

std::string CurveCursors::labelB() const { return b.drawn ? "Tb=" + cursorTimeText(b.time) : std::string(); }

// Three digits for the difference. Example: Ta 0.25 s and Tb 0.23 s give 0.02 s, below 0.1 s, so
// the text reads in milliseconds.
std::string CurveCursors::timeDifferenceLabel() const {
  if (!bothDrawn()) return {};
  return "dT=" + secondsOrMilliseconds(std::fabs(a.time - b.time), 3);
}

// A difference under 0.1 ms would give more than 10 kHz, so dashes are shown instead. Example:
// 0.02 s gives 1 / 0.02 = 50, "f=50Hz".
std::string CurveCursors::frequencyLabel() const {
  if (!bothDrawn()) return {};
  const double d = std::fabs(a.time - b.time);
  if (d < kShortestPeriod) return "f=---Hz";
  return "f=" + engine::generalNumber(1.0 / d, 3) + "Hz";
}

}  // namespace orvex::ui
