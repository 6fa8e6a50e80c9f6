// The real file dialogs, looked at while they are open and then cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/dialogs.h"

namespace orvex::app {
namespace {

// Cancels whatever file dialog is open, after noting its size.
void cancelFileDialogs(QSize& seen, int attemptsLeft) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) {
      seen = dialog->size();
      dialog->reject();
      return;
    }
  }
  if (attemptsLeft > 0) QTimer::singleShot(20, [&seen, attemptsLeft] { cancelFileDialogs(seen, attemptsLeft - 1); });
}

TEST(QtDialogs, FileDialogsOpenWideEnoughForTheirColumns) {
  QtDialogs dialogs;
  FileDialogSetup setup;
  setup.title = QStringLiteral("プロジェクトファイルを開く");
  setup.filters = {QStringLiteral("プロジェクト(*.wfp)")};
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QSize seen;
    QTimer::singleShot(0, [&seen] { cancelFileDialogs(seen, 100); });
    const std::optional<FileChoice> choice = save ? dialogs.saveFile(setup) : dialogs.openFile(setup);
    EXPECT_FALSE(choice.has_value());
    EXPECT_GE(seen.width(), kFileDialogSize.width());
    EXPECT_GE(seen.height(), kFileDialogSize.height());
  }
}

// A question asked while the user works in another window (the simulator
// window asks before adding a signal) opens over that window, so closing it
// gives the focus back there and not to the main window.
TEST(QtDialogs, QuestionsOpenOverTheWindowInUse) {
  QWidget mainWindow;
  QWidget simWindow;
  mainWindow.show();
  simWindow.show();
  simWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&simWindow));
  QtDialogs dialogs(&mainWindow);
  QWidget* owner = nullptr;
  QTimer::singleShot(0, [&owner] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
        owner = box->parentWidget();
        box->reject();
      }
    }
  });
  EXPECT_EQ(dialogs.ask(QStringLiteral("voridozuv"), QStringLiteral("?"), Buttons::YesNo), Answer::No);
  EXPECT_EQ(owner, &simWindow);
}

}  // namespace
}  // namespace orvex::app
