// Keyboard shortcuts of the main and simulator windows, pressed as a user
// presses them: with the focus in the editor, or in the simulator window.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QShortcut>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "compiler/compile_result.h"
#include "desktop_fixture.h"

namespace orvex::app::testing {
namespace {

// Adds a helper to the Desktop fixture that sends a key the way a user would, so that shortcuts
// see the same active window and focus they see in real use.
class Shortcuts : public Desktop {
 protected:
  void press(QWidget* window, QWidget* focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A shortcut in Qt's default window context fires only in the active top-level window, so the
    // target window is activated first, and the wait makes sure it is active before the key goes
    // out.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    focus->setFocus();
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
  }
};

TEST_F(Shortcuts, MenuItemsCarryTheUsualKeysAndNoKeyIsTakenTwice) {
  start();
  struct Row {
    const char* action;
    QKeySequence key;
  };
  const Row rows[] = {
      {"MenuNew", QKeySequence("Ctrl+N")},      {"MenuOpen", QKeySequence("Ctrl+O")},
      {"MenuSave", QKeySequence("Ctrl+S")},     {"MenuSaveAs", QKeySequence("Ctrl+Shift+S")},
      {"MenuQuit", QKeySequence("Ctrl+Q")},     {"MenuExec", QKeySequence("F9")},
      {"MenuUndo", QKeySequence("Ctrl+Z")},     {"MenuRedo", QKeySequence("Ctrl+Y")},
      {"MenuFind", QKeySequence("Ctrl+F")},     {"MenuReplace", QKeySequence("Ctrl+E")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    EXPECT_EQ(control<QAction>(row.action)->shortcut(), row.key);
  }
  // Two enabled owners of one key make Qt run neither.
  QMap<QString, QString> owners;
  // Every QAction under the main window is checked, disabled ones included, and keys are compared
  // by their text form; the map keeps the latest owner of each key for the failure message.
  for (const QAction* action : main->findChildren<QAction*>()) {
    if (action->shortcut().isEmpty()) continue;
    const QString key = action->shortcut().toString();
    EXPECT_FALSE(owners.contains(key)) << key.toStdString() << ": " << owners.value(key).toStdString() << " and "
                                       << action->objectName().toStdString();
    owners.insert(key, action->objectName());
  }
}

TEST_F(Shortcuts, SaveAndCompileFromTheEditorSimulateFromTheSimulator) {
  const QString project = copyProject("pid_demo");
  start(project);
  SourceEditor* editor = main->mainEditor();
  editor->moveCursor(QTextCursor::End);
  // Return comes first, so the typed comment starts a new line after the file's last line.
  press(main, editor, Qt::Key_Return);
  QTest::keyClicks(editor, "// typed");
  ASSERT_TRUE(main->IsModified());

  // Ctrl+S is pressed with the focus in the editor, so the editor must let the key through to the
  // save shortcut.
  press(main, editor, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(main->IsModified());
  EXPECT_TRUE(fileBytes(QFileInfo(project).path() + "/pid_demo.txt").contains("// typed"));

  press(main, editor, Qt::Key_F9);
  ASSERT_NE(main->lastCompile(), nullptr);
  ASSERT_TRUE(sim->isVisible());

  sim->setSliceBudgetMs(5);
  // F5 goes to the simulator window with the focus in its EditRec field, not to the main window.
  press(sim, sim->findChild<QLineEdit*>("EditRec"), Qt::Key_F5);
  QElapsedTimer clock;
  clock.start();
  while (sim->simulating() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(curve->isVisible());
}

TEST_F(Shortcuts, CtrlSOnAProjectWithoutAFileAsksForAName) {
  start();
  // MenuSave is disabled on an unnamed project, yet the same key press must still reach a save
  // that asks for a name.
  ASSERT_FALSE(control<QAction>("MenuSave")->isEnabled());
  main->mainEditor()->setPlainText("var y;");
  dialogs.files = {folder.filePath("fresh")};
  press(main, main->mainEditor(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(main->projectFileName(), folder.filePath("fresh.wfp").toStdString());
  EXPECT_TRUE(QFile::exists(folder.filePath("fresh.txt")));
  // Now the menu item owns the key again: a second press saves in place.
  ASSERT_TRUE(control<QAction>("MenuSave")->isEnabled());
  press(main, main->mainEditor(), Qt::Key_S, Qt::ControlModifier);
  // The dialog count stays at one, so the second save wrote to fresh.wfp without asking.
  EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
}

}  // namespace
}  // namespace orvex::app::testing
