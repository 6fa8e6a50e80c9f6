// A source editor of the main window (the main sheet MemoSrc or a page):
// plain text, no wrap, tab characters accepted, our own undo history instead
// of the editor's, and the notifications the editor services listen to.
#pragma once

#include <QPlainTextEdit>
#include <utility>

#include "base/undo_buffer.h"

namespace orvex::app {

class SourceEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit SourceEditor(QWidget* parent = nullptr);

  // The text margins: 8 pixels left and right, 4 top and bottom; on the
  // left the line-number gutter comes before them.
  void applyMargins();
  int gutterWidth() const;
  // One tab stop: twice the dialog base unit, in dialog units (four average
  // characters of the interface font).
  void applyTabStop();

  // Replaces the whole text in plain black (setPlainText alone would give
  // the new text the colour found at the old caret). Leaves the caret at the
  // start and clears the modified flag.
  void setSourceText(const QString& text);

  // The editor's modified flag (set by every change of the text, cleared by
  // the undo history and the project operations).
  bool isModified() const;
  void setModified(bool modified);

  // The lines (block numbers, first and last) that text changes touched
  // since the last call or the last setSourceText; first > last when none.
  // Whoever colours comments after a change asks this, so that a paste of
  // many lines is coloured as a whole, not only on the caret's line.
  std::pair<int, int> takeChangedLines();

 signals:
  void keyReleased(int key);
  void mousePressed();

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class LineNumberGutter;
  void paintGutter(QPaintEvent* event);
  QWidget* gutter = nullptr;
  int changedFrom = -1;  // character positions of the changes not yet taken
  int changedTo = -1;
};

// The undo history's view of a SourceEditor.
class SourceEditorAccess : public base::EditorAccess {
 public:
  explicit SourceEditorAccess(SourceEditor* editor) : editor(editor) {}
  std::u16string text() const override;
  int caret() const override;
  bool isModified() const override;
  void setModified(bool modified) override;
  void restoreText(const std::u16string& text, int caret) override;

 private:
  SourceEditor* editor;
};

// An editor with its history, as the main window keeps each tab.
struct EditorWithHistory {
  explicit EditorWithHistory(SourceEditor* editor) : access(editor), undo(access) {}
  SourceEditorAccess access;
  base::UndoBuffer undo;
};

}  // namespace orvex::app
