// FindDialog and ReplaceDialog: small modeless dialogs that only gather the
// search text and options; the main window runs the search on the active
// editor when they ask.
#pragma once

#include <QDialog>

#include "base/edit_rules.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvex::app {

class FindReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  // withReplace: the replace dialog (no direction choice; it searches downward).
  FindReplaceDialog(bool withReplace, QWidget* parent = nullptr);

  QString findText() const;
  QString replaceText() const;
  base::FindOptions options() const;

  // Shows the dialog with the focus in the search text, all of it selected
  // so typing replaces it; a one-line selection of the editor becomes the
  // search text.
  void present(const QString& selection);

  // For the window and tests: fill the fields.
  void setFindText(const QString& text);
  void setReplaceText(const QString& text);
  void setOptions(const base::FindOptions& options);

 signals:
  void findNextRequested();
  void replaceRequested();
  void replaceAllRequested();

 protected:
  // Enter searches, whatever has the focus but a button (which it presses).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildUi();
  void wireUp();
  void updateButtons();

  bool withReplace;
  QLineEdit* EditFind = nullptr;
  QLineEdit* EditReplace = nullptr;
  QCheckBox* CheckCase = nullptr;
  QCheckBox* CheckWord = nullptr;
  QRadioButton* RadioUp = nullptr;
  QRadioButton* RadioDown = nullptr;
  QPushButton* BtnFindNext = nullptr;
  QPushButton* BtnReplace = nullptr;
  QPushButton* BtnReplaceAll = nullptr;
  QPushButton* BtnCancel = nullptr;
};

}  // namespace orvex::app
