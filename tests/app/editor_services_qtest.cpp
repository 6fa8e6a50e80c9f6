// Editor services of the main window: undo pacing, edit commands, comment
// colours, indentation, caret text, search and replace, font, and the jump
// from a message line to its source line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include "app/find_replace_dialog.h"
#include "compiler/compile_result.h"
#include "desktop_fixture.h"

namespace orvex::app::testing {
namespace {

class EditorServices : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    start();
    editor = main->mainEditor();
    main->TimerUndoTimer();  // leave tick 0, so typing starts in a tick of its own
  }

  void type(const QString& text) { QTest::keyClicks(editor, text); }
  QColor colourAt(int position) const {
    QTextCursor cursor(editor->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
  }

  SourceEditor* editor = nullptr;
};

TEST_F(EditorServices, ThreeCharactersInOneTickUndoTogether) {
  type("abc");
  control<QAction>("MenuUndo")->trigger();
  EXPECT_EQ(editor->toPlainText(), "");
  EXPECT_EQ(main->tickCount(), 0);  // a restore starts the colour countdown again
  control<QAction>("MenuRedo")->trigger();
  EXPECT_EQ(editor->toPlainText(), "a");  // the snapshot was taken at the first change
}

TEST_F(EditorServices, OneStepPerTickAndNewChangesCutRedo) {
  type("a");
  main->TimerUndoTimer();
  main->TimerUndoTimer();
  type("b");
  main->TimerUndoTimer();
  main->TimerUndoTimer();
  type("c");
  main->TimerUndoTimer();
  auto* undoButton = control<QToolButton>("ToolBtnUndo");
  auto* redoButton = control<QToolButton>("ToolBtnRedo");
  EXPECT_TRUE(undoButton->isEnabled());
  EXPECT_FALSE(redoButton->isEnabled());

  undoButton->click();
  EXPECT_EQ(editor->toPlainText(), "ab");
  undoButton->click();
  EXPECT_EQ(editor->toPlainText(), "a");
  main->TimerUndoTimer();
  EXPECT_TRUE(redoButton->isEnabled());

  editor->moveCursor(QTextCursor::End);
  type("x");
  main->TimerUndoTimer();
  EXPECT_FALSE(redoButton->isEnabled());
  control<QAction>("MenuRedo")->trigger();  // nothing to redo: silently nothing
  EXPECT_EQ(editor->toPlainText(), "ax");
}

TEST_F(EditorServices, CommentsTurnGreenAtEveryChange) {
  // A change colours every line it touched at once; the third tick colours
  // the whole text again.
  editor->setSourceText("z = 2;\ny = 1; // note\n////");
  main->ActiveUndoBuffer().Reset();
  EXPECT_EQ(colourAt(15), QColor(0, 128, 0));
  EXPECT_EQ(colourAt(9), QColor(Qt::black));
  EXPECT_EQ(colourAt(23), QColor(0, 128, 0));  // "////": all green from the first "//"
  main->TimerUndoTimer();
  main->TimerUndoTimer();  // the third tick since start-up colours
  EXPECT_EQ(colourAt(15), QColor(0, 128, 0));
  EXPECT_FALSE(editor->isModified());           // colours are no change of the text
  main->TimerUndoTimer();
  EXPECT_EQ(main->tickCount(), 4);

  // Typing "//" on a line colours its end at once.
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(6);  // end of "z = 2;"
  editor->setTextCursor(cursor);
  type(" //x");
  EXPECT_EQ(colourAt(8), QColor(0, 128, 0));
  EXPECT_EQ(colourAt(2), QColor(Qt::black));

  // An undo brings back the text with its comments coloured at once.
  control<QAction>("MenuUndo")->trigger();
  ASSERT_EQ(editor->toPlainText(), "z = 2;\ny = 1; // note\n////");
  ASSERT_EQ(main->tickCount(), 0);
  EXPECT_EQ(colourAt(15), QColor(0, 128, 0));
  EXPECT_EQ(colourAt(2), QColor(Qt::black));
}

TEST_F(EditorServices, PastedCommentsTurnGreenOnEveryLine) {
  editor->setSourceText("x = 1;\n");
  QTextCursor cursor = editor->textCursor();
  cursor.movePosition(QTextCursor::End);
  editor->setTextCursor(cursor);
  QApplication::clipboard()->setText("// one\ny = 2; // two\n// three");
  control<QAction>("MenuPaste")->trigger();
  ASSERT_EQ(editor->toPlainText(), "x = 1;\n// one\ny = 2; // two\n// three");
  EXPECT_EQ(colourAt(8), QColor(0, 128, 0));   // "// one", far from the caret
  EXPECT_EQ(colourAt(14), QColor(Qt::black));  // "y = 2;"
  EXPECT_EQ(colourAt(22), QColor(0, 128, 0));  // "// two"
  EXPECT_EQ(colourAt(30), QColor(0, 128, 0));  // "// three", the caret's line
  EXPECT_EQ(colourAt(2), QColor(Qt::black));
}

TEST_F(EditorServices, ReturnIndentsLikeThePreviousLine) {
  struct Row {
    const char* line;
    const char* indent;
  };
  const Row rows[] = {
      {"    if x {", "    "},
      {"    {", "    \t"},
      {"  y = 1;", "  "},
      {"   ", "   "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    editor->setPlainText(QString::fromUtf8(row.line));
    QTest::keyClick(editor, Qt::Key_End);  // any key but Return records the caret line
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(row.line) + "\n" + QString::fromUtf8(row.indent));
  }
}

TEST_F(EditorServices, ReturnOnTheSameLineTwiceIndentsOnce) {
  editor->setPlainText("  x;");
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_EQ(editor->toPlainText(), "  x;\n  ");
  // Back to the first line with the mouse only: the caret line of the last
  // key release is still 1, so the next Return inserts nothing.
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(4);
  editor->setTextCursor(cursor);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(editor->toPlainText(), "  x;\n\n  ");
}

// The caret text must fit its panel in the fonts this machine has, also on a
// long source with a long line.
TEST_F(EditorServices, CaretPositionFitsItsPanel) {
  QString text;
  for (int i = 0; i < 1233; ++i) text += "\n";
  text += QString(120, 'x');
  editor->setPlainText(text);
  editor->moveCursor(QTextCursor::End);
  ASSERT_EQ(main->statusText(0), "行: 1234: 121");
  auto* panel = control<QLabel>("StatusPanel0");
  EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
  EXPECT_GE(panel->width(), 66);
}

TEST_F(EditorServices, GutterNumbersTheLinesAndMarksShowUnsavedText) {
  auto* tabs = control<QTabWidget>("Page");
  EXPECT_FALSE(main->windowTitle().startsWith('*'));
  EXPECT_FALSE(tabs->tabText(0).startsWith('*'));
  type("abc");
  EXPECT_TRUE(main->windowTitle().startsWith('*'));
  EXPECT_EQ(tabs->tabText(0), "*(Untitled)");

  // The gutter is wide enough for the line numbers and keeps the text clear of them.
  auto* gutter = editor->findChild<QWidget*>("LineNumbers");
  ASSERT_NE(gutter, nullptr);
  EXPECT_GE(gutter->width(), editor->fontMetrics().horizontalAdvance("999"));
  EXPECT_GE(editor->viewport()->geometry().left(), gutter->geometry().right());
  editor->setPlainText(QString("x\n").repeated(12000));
  EXPECT_GE(editor->gutterWidth(), editor->fontMetrics().horizontalAdvance("12001"));

  main->ClearModified();
  EXPECT_FALSE(main->windowTitle().startsWith('*'));
  EXPECT_EQ(tabs->tabText(0), "(Untitled)");
}

TEST_F(EditorServices, CaretPositionInTheStatusBar) {
  editor->setPlainText("abc\nde");
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(6);
  editor->setTextCursor(cursor);
  EXPECT_EQ(main->statusText(0), "行: 2: 3");
}

TEST_F(EditorServices, EditCommandsActOnTheActiveEditorWhateverHasFocus) {
  editor->setPlainText("alpha beta");
  control<QAction>("MenuSelAll")->trigger();
  EXPECT_EQ(editor->textCursor().selectedText(), "alpha beta");

  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  auto* pane = control<QPlainTextEdit>("MemoErr");
  main->setMessagePaneVisible(true);
  main->appendMessageLine("pane text");
  pane->selectAll();
  main->activateWindow();
  pane->setFocus();
  QApplication::clipboard()->clear();
  QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);  // the shortcut belongs to MenuCopy
  EXPECT_EQ(QApplication::clipboard()->text(), "alpha");

  control<QToolButton>("ToolBtnCut")->click();
  EXPECT_EQ(editor->toPlainText(), " beta");
  editor->moveCursor(QTextCursor::End);
  control<QToolButton>("ToolBtnPaste")->click();
  EXPECT_EQ(editor->toPlainText(), " betaalpha");
}

TEST_F(EditorServices, EditMenuEnablesByTheSelectionAndClipboard) {
  editor->setPlainText("text");
  QApplication::clipboard()->clear();
  auto* menu = control<QMenu>("MenuEdit");
  emit menu->aboutToShow();
  EXPECT_FALSE(control<QAction>("MenuCut")->isEnabled());
  EXPECT_FALSE(control<QAction>("MenuCopy")->isEnabled());
  EXPECT_FALSE(control<QAction>("MenuPaste")->isEnabled());
  editor->selectAll();
  QApplication::clipboard()->setText("x");
  emit menu->aboutToShow();
  EXPECT_TRUE(control<QAction>("MenuCut")->isEnabled());
  EXPECT_TRUE(control<QAction>("MenuPaste")->isEnabled());
}

TEST_F(EditorServices, FindDownwardUpwardAndReplaceAll) {
  editor->setPlainText("kp = 1;\nKp = 2;\nkp_max = 3;\nkp = 4;");
  auto selection = [&] {
    const QTextCursor c = editor->textCursor();
    return std::pair<int, int>(c.selectionStart(), c.selectionEnd() - c.selectionStart());
  };
  base::FindOptions down{true, false, true};
  EXPECT_TRUE(main->FindNext("kp", down));
  EXPECT_EQ(selection(), std::make_pair(0, 2));
  EXPECT_TRUE(main->FindNext("kp", down));  // from a selected match to the next one
  EXPECT_EQ(selection(), std::make_pair(16, 2));
  base::FindOptions word{true, true, true};
  EXPECT_TRUE(main->FindNext("kp", word));
  EXPECT_EQ(selection(), std::make_pair(28, 2));
  EXPECT_FALSE(main->FindNext("kp", word));  // no more: the selection stays
  EXPECT_EQ(selection(), std::make_pair(28, 2));

  base::FindOptions up{false, false, false};
  EXPECT_TRUE(main->FindNext("kp", up));
  EXPECT_EQ(selection(), std::make_pair(16, 2));
  EXPECT_TRUE(main->FindNext("kp", up));
  EXPECT_EQ(selection(), std::make_pair(8, 2));  // "Kp" without match case
  editor->moveCursor(QTextCursor::Start);
  EXPECT_FALSE(main->FindNext("kp", up));

  EXPECT_EQ(main->ReplaceAll("kp", "gain", {true, true, true}), 2);
  EXPECT_EQ(editor->toPlainText(), "gain = 1;\nKp = 2;\nkp_max = 3;\ngain = 4;");
  EXPECT_EQ(main->ReplaceAll("a", "aa", {true, false, true}), 3);
  EXPECT_EQ(editor->toPlainText(), "gaain = 1;\nKp = 2;\nkp_maax = 3;\ngaain = 4;");
}

TEST_F(EditorServices, SearchDialogsStartFromTheSelection) {
  editor->setPlainText("kp = 1;\nkp = 2;");
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(2, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  for (const char* name : {"MenuFind", "MenuReplace"}) {
    SCOPED_TRACE(name);
    control<QAction>(name)->trigger();
    auto* dialog = main->findChild<FindReplaceDialog*>(name == std::string("MenuFind") ? "FindDialog" : "ReplaceDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findText(), "kp");
    // Typing replaces the proposed text.
    EXPECT_EQ(dialog->findChild<QLineEdit*>("EditFind")->selectedText(), "kp");
    // Each label's "&N" is an access key to its field, not a printed ampersand.
    for (auto* label : dialog->findChildren<QLabel*>()) {
      if (label->text().contains('&')) {
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
      }
    }
    dialog->hide();
  }
  // Tab goes from the search text to the replacement text.
  auto* replace = main->findChild<FindReplaceDialog*>("ReplaceDialog");
  EXPECT_EQ(replace->findChild<QLineEdit*>("EditFind")->nextInFocusChain(),
            replace->findChild<QLineEdit*>("EditReplace"));

  // A selection over several lines is no search text: the last one stays.
  editor->selectAll();
  control<QAction>("MenuFind")->trigger();
  EXPECT_EQ(main->findChild<FindReplaceDialog*>("FindDialog")->findText(), "kp");
}

TEST_F(EditorServices, EnterSearchesEvenAfterTheDialogWasCancelled) {
  editor->setPlainText("a = 1;\nkp = 2;\nkp = 3;");
  auto* dialog = main->findChild<FindReplaceDialog*>("FindDialog");
  auto* field = dialog->findChild<QLineEdit*>("EditFind");
  control<QAction>("MenuFind")->trigger();
  QTest::keyClicks(field, "kp");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(editor->textCursor().blockNumber(), 1);
  // Cancel leaves the focus on its button; the next opening must not let
  // Enter close the dialog instead of searching.
  QTest::mouseClick(dialog->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
  dialog->findChild<QPushButton*>("BtnCancel")->setFocus();
  EXPECT_FALSE(dialog->isVisible());
  control<QAction>("MenuFind")->trigger();
  QTest::keyClicks(field, "kp");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(editor->textCursor().blockNumber(), 2);
  EXPECT_EQ(editor->textCursor().selectedText(), "kp");
  // Enter on a focused option searches as well.
  editor->moveCursor(QTextCursor::Start);
  dialog->findChild<QCheckBox*>("CheckCase")->setFocus();
  QTest::keyClick(dialog->findChild<QCheckBox*>("CheckCase"), Qt::Key_Return);
  EXPECT_EQ(editor->textCursor().blockNumber(), 1);
}

TEST_F(EditorServices, ReplaceOneNeedsASelection) {
  editor->setPlainText("x x x");
  main->ReplaceOne("x", "y", {true, false, true});
  EXPECT_EQ(editor->toPlainText(), "x x x");
  ASSERT_TRUE(main->FindNext("x", {true, false, true}));
  main->ReplaceOne("x", "y", {true, false, true});
  EXPECT_EQ(editor->toPlainText(), "y x x");
  EXPECT_EQ(editor->textCursor().selectionStart(), 2);  // the next match is selected
}

TEST_F(EditorServices, FontAppliesToEveryEditor) {
  main->OpenProject(copyProject("pid_demo").toStdString());
  dialogs.font = QFont(QStringLiteral("DejaVu Sans Mono"), 12);
  control<QAction>("MenuFont")->trigger();
  EXPECT_EQ(main->mainEditor()->font().pointSize(), 12);
  EXPECT_EQ(main->pageEditor(0)->font().pointSize(), 12);
  EXPECT_TRUE(main->trackingChanges());
  main->close();
  QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  EXPECT_EQ(store.value("FontName").toString(), "DejaVu Sans Mono");
  EXPECT_EQ(store.value("FontSize").toInt(), 12);
}

using Jump = Desktop;

TEST_F(Jump, MessageLineSelectsThePageAndLine) {
  start(copyProject("pid_demo"));
  main->setMessagePaneVisible(true);
  main->appendMessageLine("*error_312 smooth.txt の3行目: x , セミコロンがありません");
  main->appendMessageLine("*error_288 pid_demo.txt の8行目: 関数 pid の引数は7個です。");
  main->appendMessageLine("3個のエラーがあります");
  main->appendMessageLine("*error_288 pid_demo.txt のX行目: ?");

  ASSERT_TRUE(main->JumpToError(0));
  EXPECT_EQ(control<QTabWidget>("Page")->currentIndex(), 1);  // the page smooth.txt
  EXPECT_EQ(main->pageEditor(0)->textCursor().selectedText(), "\treturn lag1(x, 0.05);");

  ASSERT_TRUE(main->JumpToError(1));
  EXPECT_EQ(control<QTabWidget>("Page")->currentIndex(), 0);
  const QTextBlock line8 = main->mainEditor()->document()->findBlockByNumber(7);
  EXPECT_EQ(main->mainEditor()->textCursor().selectionStart(), line8.position());
  EXPECT_EQ(main->mainEditor()->textCursor().selectedText(), line8.text());

  EXPECT_FALSE(main->JumpToError(2));  // no caption, no "*error_"
  EXPECT_FALSE(main->JumpToError(9));  // no such line
  EXPECT_TRUE(dialogs.errors.isEmpty());
  EXPECT_FALSE(main->JumpToError(3));  // caption but no number: reported
  EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(Jump, CompileJumpsToTheFirstError) {
  start(copyProject("pid_demo"));
  main->pageEditor(0)->setPlainText("smooth(x){\n\treturn lag1(x, 0.05)\n}");
  control<QToolButton>("ToolBtnGen")->click();
  EXPECT_TRUE(main->messagePaneVisible());
  EXPECT_GT(main->lastCompile()->errorCount, 0);
  EXPECT_EQ(control<QTabWidget>("Page")->currentIndex(), 1);
  EXPECT_FALSE(main->pageEditor(0)->textCursor().selectedText().isEmpty());
  EXPECT_FALSE(sim->isVisible());
}

// The message pane opens with the errors and takes height from the editor:
// the error line must still be in sight afterwards, not just selected.
TEST_F(Jump, ErrorLineStaysInSightWhenThePaneOpens) {
  start(copyProject("pid_demo"));
  ASSERT_FALSE(main->messagePaneVisible());
  QString text;
  for (int i = 0; i < 40; ++i) text += "// comment line\n";
  text += "var y;\nproc{\n    y = * ;\n}\n";
  SourceEditor* editor = main->mainEditor();
  editor->setPlainText(text);
  editor->moveCursor(QTextCursor::Start);
  QCoreApplication::processEvents();

  control<QToolButton>("ToolBtnGen")->click();
  ASSERT_GT(main->lastCompile()->errorCount, 0);
  ASSERT_EQ(editor->textCursor().selectedText(), "    y = * ;");
  QTest::qWait(20);
  const QRect caret = editor->cursorRect();
  EXPECT_TRUE(editor->viewport()->rect().contains(caret))
      << "caret at y " << caret.y() << ", viewport height " << editor->viewport()->height();
}

TEST_F(Jump, SuccessfulCompileShowsTheReportAndTheSimulator) {
  start(copyProject("pid_demo"));
  control<QAction>("MenuExec")->trigger();
  ASSERT_TRUE(main->lastCompile()->succeeded);
  const QString pane = control<QPlainTextEdit>("MemoErr")->toPlainText();
  EXPECT_TRUE(pane.contains("<< リソースの報告 >>"));
  EXPECT_TRUE(pane.contains("◆実行コードを生成しました"));
  EXPECT_TRUE(sim->isVisible());
  EXPECT_TRUE(control<QAction>("MenuCmdFile")->isEnabled());
}

}  // namespace
}  // namespace orvex::app::testing
