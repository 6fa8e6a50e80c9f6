/*
 * Keeps a linear list of whole-text snapshots with their carets, plus a position naming the one
 * the editor's text matches. Undo and Redo move that position and restore the snapshot there,
 * while Snapshot appends after it.
 */
#include "base/undo_buffer.h"

#include <cassert>
#include <utility>

namespace orvex::base {

void UndoBuffer::Reset() {
  snapshots.assign(1, editor->text());
  carets.assign(1, editor->caret());
  position = 0;
  changedFlag = false;
  editor->setModified(false);
}

void UndoBuffer::Snapshot() {
  if (!editor->isModified()) return;
  std::u16string text = editor->text();
  // Text equal to the current snapshot only clears the modified flag and adds no step.
  if (position < static_cast<int>(snapshots.size()) && snapshots[position] == text) {
    editor->setModified(false);
    return;
  }
  // Snapshots after position are dropped before appending, so redo history ends at the new text.
  if (CanRedo()) {
    snapshots.resize(position + 1);
    carets.resize(position + 1);
  }
  snapshots.push_back(std::move(text));
  carets.push_back(editor->caret());
  position = static_cast<int>(snapshots.size()) - 1;
  editor->setModified(false);
  changedFlag = true;
}

bool UndoBuffer::Undo() {
  if (!CanUndo()) return false;
  --position;
  Restore(position);
  return true;
}

bool UndoBuffer::Redo() {
  if (!CanRedo()) return false;
  ++position;
  Restore(position);
  return true;
}

void UndoBuffer::Restore(int k) {
  assert(k >= 0 && k < static_cast<int>(snapshots.size()));
  editor->restoreText(snapshots[k], carets[k]);
}

void UndoBuffer::swapHistory(UndoBuffer& other) {
  std::swap(snapshots, other.snapshots);
  std::swap(carets, other.carets);
  std::swap(position, other.position);
  std::swap(changedFlag, other.changedFlag);
}

}  // namespace orvex::base
