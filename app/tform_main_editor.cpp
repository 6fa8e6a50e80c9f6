// TFormMain: the editor services. Undo and redo paced by TimerUndo, the edit
// commands, comment colouring, automatic indentation, the caret position,
// search and replace, the editor font and the jump to an error line.
#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>

#include "base/edit_rules.h"
#include "base/scoped_flag.h"
#include "app/find_replace_dialog.h"
#include "app/qt_tr.h"
#include "app/tform_main.h"

namespace orvex::app {

namespace {

// Comment text is painted green and the rest of each line black; only the foreground is merged, so
// other character formats stay.
const QColor kCommentColour(0x00, 0x80, 0x00);
const QColor kTextColour(0x00, 0x00, 0x00);

// Selects the half-open range from..to on the caller's own cursor and merges the colour into it;
// an empty or reversed range does nothing.
void paint(QTextCursor& cursor, int from, int to, const QColor& colour) {
  if (to <= from) return;
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(colour);
  cursor.mergeCharFormat(format);
}

// Colours change the document but not the text: the editor's modified flag
// stays what it was.
class KeepModified {
 public:
  // The flag is read on construction and put back on destruction. In the callers the inner block
  // ends this object before the ScopedFlag, so the flag is restored while trackChanges is still
  // off.
  explicit KeepModified(SourceEditor* editor) : editor(editor), modified(editor->isModified()) {}
  ~KeepModified() { editor->setModified(modified); }

 private:
  SourceEditor* editor;
  bool modified;
};

}  // namespace

// --- change, caret, keys, mouse ---------------------------------------------------------

void TFormMain::EditorChange() {
  // trackChanges stays off until MemoErrChange first sets it, and the colouring and undo code turn
  // it off for their own edits.
  if (!trackChanges) return;
  // Several changes within one TimerUndo tick share one Snapshot call, because lastSnapshotTick is
  // set to the current tick after the first.
  if (ticks != lastSnapshotTick) ActiveUndoBuffer().Snapshot();
  SourceEditor* editor = ActiveEditor();
  // Every line the change touched, at once: a pasted block of comments
  // turns green as typed ones do.
  auto [first, last] = editor->takeChangedLines();
  // When the editor recorded no changed lines (first > last), only the caret's line is coloured.
  if (first > last) first = last = editor->textCursor().blockNumber();
  for (int line = first; line <= last; ++line) colourLine(editor, line);
  // The colouring's format changes are recorded too; taking them here keeps the next change from
  // repainting these lines again.
  editor->takeChangedLines();  // the colouring's own format changes
  lastSnapshotTick = ticks;
  showModifiedMarks();
}

void TFormMain::colourLine(SourceEditor* editor, int line) {
  const QTextBlock block = editor->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  base::ScopedFlag quiet(trackChanges, false);
  {
    KeepModified keep(editor);
    QTextCursor cursor(editor->document());
    const int start = block.position();
    // The block length counts its separator, so end stops before it. For a block at position 10
    // with length 5 whose comment starts at offset 2, 10..12 turns black and 12..14 green.
    const int end = start + block.length() - 1;
    const int comment = base::commentStart(block.text().toStdU16String());
    // The part before the comment is painted black, so a deleted comment marker leaves no green
    // behind.
    paint(cursor, start, comment < 0 ? end : start + comment, kTextColour);
    if (comment >= 0) paint(cursor, start + comment, end, kCommentColour);
  }
}

// Unlike colourLine this only adds green and never repaints text black.
void TFormMain::ColourComments(SourceEditor* editor) {
  base::ScopedFlag quiet(trackChanges, false);
  {
    KeepModified keep(editor);
    QTextCursor cursor(editor->document());
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
      const int comment = base::commentStart(block.text().toStdU16String());
      if (comment < 0) continue;
      paint(cursor, block.position() + comment, block.position() + block.length() - 1, kCommentColour);
    }
  }
}

void TFormMain::EditorSelectionChange() {
  // The slot is shared by all editors; a sender that is not a SourceEditor is ignored.
  auto* editor = qobject_cast<SourceEditor*>(sender());
  if (!editor) return;
  const QTextCursor cursor = editor->textCursor();
  caretLine = cursor.blockNumber();
  lineStart = cursor.block().position();
  // caretLine is the zero-based block number and caretColumn the UTF-16 offset within that block;
  // EditorKeyUp reads caretLine.
  caretColumn = cursor.position() - lineStart;
  setStatusText(0, QString::fromStdU16String(base::caretText(caretLine, caretColumn)));
}

void TFormMain::EditorKeyUp(int key) {
  const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
  // A Return while the caret is still on the line handled last inserts nothing, so that line is
  // not indented twice. lastEnterLine is updated after every key.
  if (isReturn && caretLine == lastEnterLine) return;
  if (isReturn && caretLine >= 1) {
    SourceEditor* editor = ActiveEditor();
    const QTextBlock previous = editor->document()->findBlockByNumber(caretLine - 1);
    if (previous.isValid()) {
      // The indentation taken from the line above is inserted at the caret of the new line.
      const std::u16string indent = base::indentationAfter(previous.text().toStdU16String());
      if (!indent.empty()) editor->textCursor().insertText(QString::fromStdU16String(indent));
    }
  }
  lastEnterLine = caretLine;
}

void TFormMain::EditorMouseDown() {
  // The message pane hides on a click into the editor only when the last compile reported no
  // errors.
  if (lastErrorCount == 0) setMessagePaneVisible(false);
}

void TFormMain::MemoErrChange() { trackChanges = true; }

void TFormMain::MemoErrClick() {
  guarded([this] { JumpToError(MemoErr->textCursor().blockNumber()); });
}

// --- undo timer and the edit commands ------------------------------------------------

void TFormMain::TimerUndoTimer() {
  base::UndoBuffer& undo = ActiveUndoBuffer();
  ToolBtnUndo->setEnabled(undo.CanUndo());
  ToolBtnRedo->setEnabled(undo.CanRedo());
  // ticks restarts at 0 after an undo or redo. The full comment colouring runs once, on the call
  // where ticks was 2, i.e. the third tick; ticks then keeps counting.
  if (ticks++ == 2) ColourComments(ActiveEditor());
  // Saves, undos and the simulator's changes show within a tick.
  showModifiedMarks();
}

void TFormMain::MenuUndoClick() {
  guarded([this] {
    // The command is chosen by the sender's objectName; a call with no sender matches no branch
    // and does nothing.
    const QString name = sender() ? sender()->objectName() : QString();
    SourceEditor* editor = ActiveEditor();
    if (name == "MenuUndo" || name == "ToolBtnUndo" || name == "MenuRedo" || name == "ToolBtnRedo") {
      base::ScopedFlag quiet(trackChanges, false, true);
      const bool undo = name == "MenuUndo" || name == "ToolBtnUndo";
      if (undo ? ActiveUndoBuffer().Undo() : ActiveUndoBuffer().Redo()) {
        // Resetting ticks makes the next edit take a fresh snapshot and brings the tick-2
        // colouring round again.
        ticks = 0;
        // The restored text comes back plain: its comments are coloured now,
        // not ticks later.
        ColourComments(editor);
      }
    } else if (name == "MenuCut" || name == "ToolBtnCut") {
      editor->cut();
    } else if (name == "MenuCopy" || name == "ToolBtnCpy") {
      editor->copy();
    } else if (name == "MenuPaste" || name == "ToolBtnPaste") {
      editor->paste();
    } else if (name == "MenuSelAll") {
      editor->selectAll();
      // Focus goes back to the editor so the selection shows after the menu closes.
      activateWindow();
      editor->setFocus();
    }
  });
}

// --- search and replace -----------------------------------------------------------------

void TFormMain::MenuFindClick() { FindDialog->present(ActiveEditor()->textCursor().selectedText()); }

void TFormMain::MenuReplaceClick() { ReplaceDialog->present(ActiveEditor()->textCursor().selectedText()); }

bool TFormMain::FindNext(const QString& what, const base::FindOptions& options) {
  SourceEditor* editor = ActiveEditor();
  QTextCursor cursor = editor->textCursor();
  // The search starts from the current selection and is given its length. A match selects exactly
  // what.size() characters; with no match the caret is left as it was.
  const int at = base::findFromSelection(editor->toPlainText().toStdU16String(), what.toStdU16String(),
                                   cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), options);
  if (at < 0) return false;
  cursor.setPosition(at);
  cursor.setPosition(at + static_cast<int>(what.size()), QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  editor->setFocus();
  return true;
}

void TFormMain::ReplaceOne(const QString& what, const QString& with, const base::FindOptions& options) {
  SourceEditor* editor = ActiveEditor();
  QTextCursor cursor = editor->textCursor();
  // Whatever is selected is replaced, then the next occurrence is searched and selected.
  if (!cursor.hasSelection()) return;
  cursor.insertText(with);
  editor->setTextCursor(cursor);
  FindNext(what, options);
}

int TFormMain::ReplaceAll(const QString& what, const QString& with, const base::FindOptions& options) {
  SourceEditor* editor = ActiveEditor();
  // A copy of the text is kept in step with the document, so positions found in it stay valid
  // after each replacement.
  std::u16string text = editor->toPlainText().toStdU16String();
  const std::u16string needle = what.toStdU16String();
  const std::u16string replacement = with.toStdU16String();
  QTextCursor cursor(editor->document());
  // All replacements form one edit block in the document.
  cursor.beginEditBlock();
  int count = 0;
  int from = 0;
  while (true) {
    // The search resumes after the inserted text. For "aaa" with "a" replaced by "aa", matches
    // fall at 0, 2 and 4, giving "aaaaaa" and a count of 3.
    const int at = base::findIn(text, needle, from, static_cast<int>(text.size()), options);
    if (at < 0) break;
    cursor.setPosition(at);
    cursor.setPosition(at + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
    cursor.insertText(with);
    text.replace(static_cast<std::size_t>(at), needle.size(), replacement);
    from = at + static_cast<int>(replacement.size());
    ++count;
  }
  cursor.endEditBlock();
  if (count > 0) editor->setTextCursor(cursor);
  return count;
}

// --- font --------------------------------------------------------------------------------

void TFormMain::MenuFontClick() {
  guarded([this] {
    // Tracking is off while the font changes, so applying it and recolouring take no snapshots.
    base::ScopedFlag quiet(trackChanges, false, true);
    const std::optional<QFont> chosen = dialogs_.chooseFont(fontDialogFont);
    if (chosen) {
      fontDialogFont = *chosen;
      std::vector<SourceEditor*> editors{MemoSrc};
      for (const PageSheet& page : pages) editors.push_back(page.editor);
      for (SourceEditor* editor : editors) {
        applyEditorFont(editor);
        // Each editor, the main one and every page, gets the font, its caret at the start and its
        // comments coloured afresh.
        editor->moveCursor(QTextCursor::Start);
        ColourComments(editor);
      }
    }
  });
}

// --- jump to an error line -----------------------------------------------------------

bool TFormMain::JumpToError(int lineIndex) { return jumpToErrorLine(lineIndex, true) == JumpResult::Jumped; }

TFormMain::JumpResult TFormMain::jumpToErrorLine(int lineIndex, bool reportBadNumber) {
  const QTextBlock message = MemoErr->document()->findBlockByNumber(lineIndex);
  // NoMatch covers a line index past the pane's end and a message naming none of the captions;
  // runCompile's loop skips those lines.
  if (!message.isValid()) return JumpResult::NoMatch;
  // Captions are listed main sheet first, then pages in order, so tab 0 is MemoSrc and tab n is
  // pages[n - 1].
  std::vector<std::u16string> captions{mainSheetCaption.toStdU16String()};
  for (const PageSheet& page : pages) captions.push_back(page.caption.toStdU16String());
  const std::optional<base::ErrorTarget> target = base::errorTarget(message.text().toStdU16String(), captions);
  if (!target) return JumpResult::NoMatch;
  // The tab switches even when the line number cannot be read.
  Page->setCurrentIndex(target->tab);
  if (!target->line) {
    if (reportBadNumber) {
      dialogs_.showError(QTrF("'{0}' は整数として読めません", QString::fromStdU16String(target->numberText)));
    }
    return JumpResult::BadNumber;
  }
  selectSourceLine(target->tab == 0 ? MemoSrc : pages[target->tab - 1].editor, *target->line);
  return JumpResult::Jumped;
}

void TFormMain::selectSourceLine(SourceEditor* editor, int line) {
  QTextDocument* document = editor->document();
  const int clamped = std::clamp(line, 1, document->blockCount());
  const QTextBlock block = document->findBlockByNumber(clamped - 1);
  QTextCursor cursor(document);
  cursor.setPosition(block.position());
  cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  editor->setFocus();
  editor->ensureCursorVisible();
}

}  // namespace orvex::app
