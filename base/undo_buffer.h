// Snapshot-based undo history of one source editor.
//
// Every snapshot is the editor's whole text plus its caret. The main window
// takes at most one snapshot per second of its undo timer (the first change
// after each tick), so a burst of typing undoes as one step. The buffer does
// not own its editor; it reaches it through EditorAccess, which keeps this
// logic free of the window toolkit.
#pragma once

#include <string>
#include <vector>

namespace orvex::base {

// What an UndoBuffer needs of its editor. Positions are in the editor's own
// character units.
class EditorAccess {
 public:
  virtual ~EditorAccess() = default;
  virtual std::u16string text() const = 0;
  virtual int caret() const = 0;  // selection start
  virtual bool isModified() const = 0;
  virtual void setModified(bool modified) = 0;
  // Replaces the whole text, puts the caret at `caret` with an empty
  // selection and keeps the view scrolled where it was.
  virtual void restoreText(const std::u16string& text, int caret) = 0;
};

class UndoBuffer {
 public:
  explicit UndoBuffer(EditorAccess& editor) : editor(&editor) {}

  // Forgets the history; the editor's current text becomes snapshot 0, the
  // changed flag and the editor's modified flag are cleared.
  void Reset();
  // Records the editor's text when it was modified and differs from the
  // current snapshot; a new snapshot cuts off the redo branch.
  void Snapshot();
  bool CanUndo() const { return position >= 1; }
  bool CanRedo() const { return position + 1 < static_cast<int>(snapshots.size()); }
  // Each returns true when it restored a snapshot (false: nothing to do).
  bool Undo();
  bool Redo();
  // REQUIRES: 0 <= k < snapshotCount()
  void Restore(int k);

  // A snapshot was added since the last Reset: part of the project's
  // modified test.
  bool changed() const { return changedFlag; }
  void clearChanged() { changedFlag = false; }

  // Exchanges the histories of two buffers while each stays with its
  // editor: used when two editors exchange their texts.
  void swapHistory(UndoBuffer& other);

  int snapshotCount() const { return static_cast<int>(snapshots.size()); }
  int currentPosition() const { return position; }

 private:
  std::vector<std::u16string> snapshots;  // oldest first
  std::vector<int> carets;                // caret when each snapshot was taken
  EditorAccess* editor;                   // not owned
  int position = 0;                       // snapshot the editor's text corresponds to
  bool changedFlag = false;
};

}  // namespace orvex::base
