/*
 * Tests UndoBuffer, a snapshot history that reads and restores an editor through EditorAccess.
 * FakeEditor keeps text, caret and the modified flag as plain fields, and type appends text the
 * way a keystroke would. The tests show that Reset makes the current text the only snapshot and
 * clears both flags. Snapshot records only a modified text that differs from the last one, and
 * undo and redo go through restoreText.
 */
#include "base/undo_buffer.h"

#include <gtest/gtest.h>

namespace orvex::base {
namespace {

// An editor reduced to what the history sees of it.
class FakeEditor : public EditorAccess {
 public:
  std::u16string text() const override { return content; }
  int caret() const override { return caretPos; }
  bool isModified() const override { return modified; }
  void setModified(bool m) override { modified = m; }
  // Restores are counted so a test can prove the history never wrote to the editor.
  void restoreText(const std::u16string& t, int c) override {
    content = t;
    caretPos = c;
    ++restores;
  }
  void type(const std::u16string& s) {
    content += s;
    caretPos = static_cast<int>(content.size());
    modified = true;
  }

  std::u16string content;
  int caretPos = 0;
  bool modified = false;
  int restores = 0;
};

TEST(UndoBuffer, FreshBufferHasNothingToUndo) {
  FakeEditor editor;
  UndoBuffer undo(editor);
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_FALSE(undo.CanRedo());
  EXPECT_FALSE(undo.Undo());
  EXPECT_FALSE(undo.Redo());
  EXPECT_EQ(editor.restores, 0);
}

TEST(UndoBuffer, SnapshotRulesAndRedoBranch) {
  FakeEditor editor;
  editor.content = u"x";
  editor.modified = true;
  UndoBuffer undo(editor);
  undo.Reset();
  EXPECT_FALSE(editor.modified);
  EXPECT_FALSE(undo.changed());

  // After Reset the history holds one snapshot, and an unmodified editor adds none.
  undo.Snapshot();  // not modified: nothing
  EXPECT_EQ(undo.snapshotCount(), 1);

  editor.modified = true;  // modified but the same text
  // A modified flag over unchanged text only clears the flag.
  undo.Snapshot();
  EXPECT_EQ(undo.snapshotCount(), 1);
  EXPECT_FALSE(editor.modified);
  EXPECT_FALSE(undo.changed());

  editor.type(u"1");
  undo.Snapshot();
  editor.type(u"2");
  undo.Snapshot();
  EXPECT_EQ(undo.snapshotCount(), 3);
  EXPECT_TRUE(undo.changed());

  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ(editor.content, u"x1");
  // The caret comes back with the text: it was 2 when "x1" was recorded.
  EXPECT_EQ(editor.caretPos, 2);
  EXPECT_TRUE(undo.CanRedo());

  // Typing after an undo and snapshotting drops the undone "x12"; the count stays 3 with "x1z" at
  // the top.
  editor.type(u"z");  // a new change cuts off the redo step
  undo.Snapshot();
  EXPECT_FALSE(undo.CanRedo());
  EXPECT_EQ(undo.snapshotCount(), 3);
  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ(editor.content, u"x1");
  ASSERT_TRUE(undo.Redo());
  EXPECT_EQ(editor.content, u"x1z");

  undo.Reset();
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_FALSE(undo.changed());
}

TEST(UndoBuffer, SwappedHistoriesFollowTheirTexts) {
  FakeEditor left, right;
  UndoBuffer leftUndo(left), rightUndo(right);
  left.content = u"L";
  right.content = u"R";
  leftUndo.Reset();
  rightUndo.Reset();
  left.type(u"l");
  leftUndo.Snapshot();

  // The editors exchange texts; the histories go with them.
  std::swap(left.content, right.content);
  // Histories are exchanged after the texts, so left now holds the fresh one-snapshot history of
  // "R" and right the left editor's two snapshots.
  leftUndo.swapHistory(rightUndo);

  EXPECT_FALSE(leftUndo.CanUndo());
  EXPECT_FALSE(leftUndo.changed());
  ASSERT_TRUE(rightUndo.Undo());
  EXPECT_EQ(right.content, u"L");  // the right editor only ever sees the left page's own text
  EXPECT_EQ(left.content, u"R");
  EXPECT_TRUE(rightUndo.changed());
}

}  // namespace
}  // namespace orvex::base
