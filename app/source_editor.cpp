/*
 * Provides a plain-text source editor with a line-number strip, with undo left to the main window.
 * The editor paints a child LineNumberGutter and keeps it in step with scrolling, line count and
 * font. The editor collects the span of edited characters from the document's contentsChange;
 * takeChangedLines turns that span into block numbers and clears it. SourceEditorAccess gives
 * other code UTF-16 text, the caret and the modified flag, and can restore text without losing
 * caret, scroll position or modified state.
 */
#include "app/source_editor.h"

#include <QApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace orvex::app {

// The strip left of the text with the line numbers, as the compiler counts
// lines in its messages (from 1).
class LineNumberGutter : public QWidget {
 public:
  // As a child of the editor, the gutter is destroyed with it.
  explicit LineNumberGutter(SourceEditor* editor) : QWidget(editor), editor(editor) {
    setObjectName("LineNumbers");
  }
  // Only the width matters; the editor sets the height through setGeometry.
  QSize sizeHint() const override { return {editor->gutterWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { editor->paintGutter(event); }

 private:
  SourceEditor* editor;
};

SourceEditor::SourceEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Undo belongs to the main window's history; the editor keeps none, so
  // Ctrl+Z reaches the Edit menu.
  document()->setUndoRedoEnabled(false);
  // Keeps the union of the starts and of the ends of inserted text; the removed count is ignored.
  // For example, 3 characters inserted at 10 and then 4 at 20 give 10 to 24.
  connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
    changedFrom = changedFrom < 0 ? position : std::min(changedFrom, position);
    changedTo = std::max(changedTo, position + added);
  });
  gutter = new LineNumberGutter(this);
  // The gutter's width depends on the number of digits, which changes as the line count crosses
  // 10, 100, 1000 and so on.
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { applyMargins(); });
  // When the view scrolls, the gutter scrolls by the same pixels; otherwise only the band that
  // changed is repainted.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy != 0) gutter->scroll(0, dy);
    else gutter->update(0, rect.y(), gutter->width(), rect.height());
  });
  applyMargins();
  applyTabStop();
}

void SourceEditor::applyMargins() {
  document()->setDocumentMargin(4);
  // The left margin leaves room for the gutter plus 4 pixels.
  setViewportMargins(gutterWidth() + 4, 0, 4, 0);
  if (gutter) {
    const QRect inside = contentsRect();
    gutter->setGeometry(QRect(inside.left(), inside.top(), gutterWidth(), inside.height()));
  }
  // The strips outside the viewport show the editor's background, not the window's.
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Base));
  setPalette(p);
  setAutoFillBackground(true);
}

int SourceEditor::gutterWidth() const {
  int digits = 1;
  // Counts the decimal digits of the line count, with at least 3. For example, 250 lines give 3
  // digits; with a '9' 7 pixels wide, that is 8 + 21 = 29 pixels.
  for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10) ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void SourceEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect inside = contentsRect();
  // The gutter must follow the contents height on every resize, or it would stop short of the
  // bottom.
  gutter->setGeometry(QRect(inside.left(), inside.top(), gutterWidth(), inside.height()));
}

void SourceEditor::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  // A new font changes the digit width, and so the gutter's width.
  if (event->type() == QEvent::FontChange) applyMargins();
}

void SourceEditor::paintGutter(QPaintEvent* event) {
  QPainter painter(gutter);
  painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase).darker(104));
  painter.setPen(palette().color(QPalette::PlaceholderText));
  painter.setFont(font());
  QTextBlock block = firstVisibleBlock();
  // Starts at the first visible block in viewport coordinates and walks down until the paint
  // rectangle ends, drawing each visible block's number from 1, right-aligned 6 pixels short of
  // the edge.
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  const int lineHeight = fontMetrics().height();
  while (block.isValid() && top <= event->rect().bottom()) {
    const int bottom = top + qRound(blockBoundingRect(block).height());
    if (block.isVisible() && bottom >= event->rect().top()) {
      painter.drawText(0, top, gutter->width() - 6, lineHeight, Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    }
    block = block.next();
    top = bottom;
  }
}

void SourceEditor::applyTabStop() {
  // A tab stop is four average characters of the application font, not of the editor font. For
  // example, a 6-pixel average gives 24 pixels.
  const int baseUnit = QFontMetrics(QApplication::font()).averageCharWidth();
  setTabStopDistance(4.0 * baseUnit);
}

void SourceEditor::setSourceText(const QString& text) {
  // Formats are cleared before and after loading, so that no character format survives from
  // earlier text.
  setCurrentCharFormat(QTextCharFormat());
  setPlainText(text);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  all.setCharFormat(QTextCharFormat());
  moveCursor(QTextCursor::Start);
  setModified(false);
  // Loading is not an edit, so the change span starts out empty.
  changedFrom = changedTo = -1;
}

std::pair<int, int> SourceEditor::takeChangedLines() {
  // The pair {0, -1} tells that nothing changed: its end lies before its start.
  if (changedFrom < 0) return {0, -1};
  // Positions are clamped to the last valid one, because the recorded end can lie past the text
  // after deletions.
  const int last = document()->characterCount() - 1;
  const int first = document()->findBlock(std::clamp(changedFrom, 0, last)).blockNumber();
  const int end = document()->findBlock(std::clamp(changedTo, 0, last)).blockNumber();
  changedFrom = changedTo = -1;
  return {first, end};
}

bool SourceEditor::isModified() const { return document()->isModified(); }

void SourceEditor::setModified(bool modified) { document()->setModified(modified); }

void SourceEditor::keyReleaseEvent(QKeyEvent* event) {
  QPlainTextEdit::keyReleaseEvent(event);
  // Auto-repeat releases are skipped, so a held key reports once.
  if (!event->isAutoRepeat()) emit keyReleased(event->key());
}

void SourceEditor::mousePressEvent(QMouseEvent* event) {
  // Listeners hear the press before the base class moves the caret.
  emit mousePressed();
  QPlainTextEdit::mousePressEvent(event);
}

std::u16string SourceEditorAccess::text() const { return editor->toPlainText().toStdU16String(); }

// With a selection, the caret is its lower end.
int SourceEditorAccess::caret() const { return editor->textCursor().selectionStart(); }

bool SourceEditorAccess::isModified() const { return editor->isModified(); }

void SourceEditorAccess::setModified(bool modified) { editor->setModified(modified); }

void SourceEditorAccess::restoreText(const std::u16string& text, int caret) {
  // setSourceText resets the scroll position and the modified flag, so both are saved first and
  // put back afterwards.
  const int firstVisible = editor->verticalScrollBar()->value();
  const bool modified = editor->isModified();
  editor->setSourceText(QString::fromStdU16String(text));
  editor->setModified(modified);
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(std::clamp(caret, 0, editor->document()->characterCount() - 1));
  editor->setTextCursor(cursor);
  editor->verticalScrollBar()->setValue(firstVisible);
}

}  // namespace orvex::app
