// The two measuring cursors of the curve window, A and B, and the texts of
// their labels. A cursor is cleared (no line), following (its line moves
// with the pointer) or placed (drawn and still). Clicks walk them through
// these states; the window turns pointer positions into times and draws the
// lines.
//
// A cursor keeps its time when the view moves, so it stays on the same
// instant of the recording; its pixel is worked out again from the time.
#pragma once

#include <string>

namespace orvex::ui {

struct CursorLine {
  bool following = false;  // moves with the pointer
  bool drawn = false;      // has a line (possibly off the plot after a move)
  int x = 0;               // pixel within the plot box
  double time = 0.0;       // s

  bool placed() const { return drawn && !following; }
};

class CurveCursors {
 public:
  static constexpr int kGrabDistance = 9;  // pixels: a click this close to A takes A

  // Right click and Esc: both lines gone.
  void clear();
  // A fresh window: no lines and no backup.
  void reset();

  // A left click at plot pixel x, at the given time.
  void click(int x, double time);

  // The pointer moved to x: a following cursor goes there. True when one did.
  bool move(int x, double time);

  void stopFollowing();
  bool anyFollowing() const { return a.following || b.following; }
  bool bothPlaced() const { return a.placed() && b.placed(); }
  bool bothDrawn() const { return a.drawn && b.drawn; }

  // The full view gets back the cursors it had before the first cursor zoom.
  void backUp();
  // True when there was a backup to restore.
  bool restore();

  // Label texts; empty for a cursor without a line.
  std::string labelA() const;
  std::string labelB() const;
  std::string timeDifferenceLabel() const;  // "dT=20ms"
  std::string frequencyLabel() const;       // "f=50Hz"

  CursorLine a;
  CursorLine b;

 private:
  CursorLine savedA;
  CursorLine savedB;
  bool saved = false;
};

// A cursor time: 4 significant digits in seconds, or in milliseconds below
// 0.1 s: "0.25s", "20ms".
std::string cursorTimeText(double seconds);

}  // namespace orvex::ui
