/*
 * Implements Dialogs with Qt message boxes, Qt file dialogs and the editor font dialog. Each of
 * them is run modally with exec() over owner(), so every call returns only once the user has
 * closed it. ask maps the button clicked back to an Answer, and runFileDialog serves both openFile
 * and saveFile, differing only in accept mode and file mode.
 */
#include "app/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "app/editor_font_dialog.h"
#include "app/qt_tr.h"

namespace orvex::app {

QWidget* QtDialogs::owner() const {
  // The window the user is working in: the box opens over it and gives the
  // focus back to it, so the simulator's F5 still works after a question.
  if (QWidget* active = QApplication::activeWindow()) return active;
  // The stored parent may be null, which leaves the box without an owner.
  return parent;
}

Answer QtDialogs::ask(const QString& caption, const QString& text, Buttons buttons) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner());
  QPushButton* yes = box.addButton(QTr("はい(&Y)"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QTr("いいえ(&N)"), QMessageBox::NoRole);
  QPushButton* cancel = nullptr;
  if (buttons == Buttons::YesNoCancel) {
    cancel = box.addButton(QTr("キャンセル"), QMessageBox::RejectRole);
    // The escape button is what Esc or closing the box reports as clicked, so a closed box answers
    // Cancel here.
    box.setEscapeButton(cancel);
  } else {
    // With two buttons a closed box reports No.
    box.setEscapeButton(no);
  }
  // Enter answers Yes.
  box.setDefaultButton(yes);
  box.exec();
  if (box.clickedButton() == yes) return Answer::Yes;
  // With no Cancel button any other outcome counts as No; with one, anything but Yes or No is
  // Cancel.
  if (box.clickedButton() == no || cancel == nullptr) return Answer::No;
  return Answer::Cancel;
}

void QtDialogs::inform(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("OrvexS"), text, QMessageBox::Ok, owner());
  box.exec();
}

void QtDialogs::showError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("OrvexS"), text, QMessageBox::Ok, owner());
  box.exec();
}

namespace {

std::optional<FileChoice> runFileDialog(QWidget* parent, const FileDialogSetup& setup, bool save) {
  QFileDialog dialog(parent, setup.title);
  // Qt's widget dialog is used rather than the native one, so the options and the resize below act
  // on it.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The Qt option is the inverse of the setup flag.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
  dialog.setDirectory(setup.folder.isEmpty() ? QDir::homePath() : setup.folder);
  if (!setup.filters.isEmpty()) {
    dialog.setNameFilters(setup.filters);
    // A filterIndex outside the list falls back to the first filter.
    dialog.selectNameFilter(setup.filters.value(setup.filterIndex, setup.filters.first()));
  }
  if (!setup.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(setup.defaultSuffix);
  if (!setup.fileName.isEmpty()) dialog.selectFile(setup.fileName);
  // Qt's first size cuts the size, type and date columns to "47…es".
  dialog.resize(std::max(dialog.width(), kFileDialogSize.width()), std::max(dialog.height(), kFileDialogSize.height()));
  // A rejected dialog or an empty selection both give no choice.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  FileChoice choice;
  choice.path = dialog.selectedFiles().first();
  // indexOf gives -1 when the selected filter is not in the list, as with no filters, and the max
  // turns that into 0.
  choice.filterIndex = std::max<int>(0, static_cast<int>(setup.filters.indexOf(dialog.selectedNameFilter())));
  return choice;
}

}  // namespace

std::optional<FileChoice> QtDialogs::openFile(const FileDialogSetup& setup) {
  return runFileDialog(owner(), setup, false);
}

std::optional<FileChoice> QtDialogs::saveFile(const FileDialogSetup& setup) {
  return runFileDialog(owner(), setup, true);
}

std::optional<QFont> QtDialogs::chooseFont(const QFont& current) {
  EditorFontDialog dialog(current, owner());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFont();
}

}  // namespace orvex::app
