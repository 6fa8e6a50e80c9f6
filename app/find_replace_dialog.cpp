#include "app/find_replace_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/qt_tr.h"

namespace orvex::app {

FindReplaceDialog::FindReplaceDialog(bool withReplace, QWidget* parent) : QDialog(parent), withReplace(withReplace) {
  setObjectName(withReplace ? "ReplaceDialog" : "FindDialog");
  setWindowTitle(withReplace ? QTr("置換") : QTr("検索"));
  setModal(false);
  buildUi();
  wireUp();
  updateButtons();
}

void FindReplaceDialog::buildUi() {
  EditFind = new QLineEdit(this);
  EditFind->setObjectName("EditFind");
  CheckCase = new QCheckBox(QTr("大文字と小文字を区別する(&C)"), this);
  CheckCase->setObjectName("CheckCase");
  CheckWord = new QCheckBox(QTr("単語単位で探す(&W)"), this);
  CheckWord->setObjectName("CheckWord");
  BtnFindNext = new QPushButton(QTr("次を検索(&F)"), this);
  BtnFindNext->setObjectName("BtnFindNext");
  BtnCancel = new QPushButton(QTr("キャンセル"), this);
  BtnCancel->setObjectName("BtnCancel");

  // A label shows its "&N" as an underlined access key only when it has a
  // buddy to give the focus to; without one the ampersand is printed.
  auto* fields = new QGridLayout;
  auto* labelFind = new QLabel(QTr("検索する文字列(&N):"), this);
  labelFind->setObjectName("LabelFind");
  labelFind->setBuddy(EditFind);
  fields->addWidget(labelFind, 0, 0);
  fields->addWidget(EditFind, 0, 1);
  if (withReplace) {
    EditReplace = new QLineEdit(this);
    EditReplace->setObjectName("EditReplace");
    auto* labelReplace = new QLabel(QTr("置換後の文字列(&P):"), this);
    labelReplace->setObjectName("LabelReplace");
    labelReplace->setBuddy(EditReplace);
    fields->addWidget(labelReplace, 1, 0);
    fields->addWidget(EditReplace, 1, 1);
  }

  auto* options = new QVBoxLayout;
  options->addWidget(CheckWord);
  options->addWidget(CheckCase);
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  if (withReplace) {
    left->addLayout(options);
  } else {
    auto* direction = new QGroupBox(QTr("検索する方向"), this);
    direction->setObjectName("GroupDirection");
    RadioUp = new QRadioButton(QTr("上へ(&U)"), direction);
    RadioUp->setObjectName("RadioUp");
    RadioDown = new QRadioButton(QTr("下へ(&D)"), direction);
    RadioDown->setObjectName("RadioDown");
    RadioDown->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(RadioUp);
    directionLayout->addWidget(RadioDown);
    auto* row = new QHBoxLayout;
    row->addLayout(options);
    row->addWidget(direction);
    left->addLayout(row);
  }
  left->addStretch();

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(BtnFindNext);
  if (withReplace) {
    BtnReplace = new QPushButton(QTr("置換して次に(&R)"), this);
    BtnReplace->setObjectName("BtnReplace");
    BtnReplaceAll = new QPushButton(QTr("すべて置換(&A)"), this);
    BtnReplaceAll->setObjectName("BtnReplaceAll");
    buttons->addWidget(BtnReplace);
    buttons->addWidget(BtnReplaceAll);
  }
  buttons->addWidget(BtnCancel);
  buttons->addStretch();

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);

  // Room for a line of source, and Tab from the search text to the
  // replacement, then the options, then the buttons: the order the fields
  // are read in, not the order they were made in.
  EditFind->setMinimumWidth(220);
  QList<QWidget*> order{EditFind};
  if (withReplace) order << EditReplace;
  order << CheckWord << CheckCase;
  if (!withReplace) order << RadioUp << RadioDown;
  order << BtnFindNext;
  if (withReplace) order << BtnReplace << BtnReplaceAll;
  order << BtnCancel;
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // No default button: a dialog's default follows the focus to whichever
  // button had it last, so after Cancel the next Enter would close the
  // dialog. keyPressEvent decides what Enter does instead.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

void FindReplaceDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
    button->click();
    return;
  }
  if (BtnFindNext->isEnabled()) emit findNextRequested();
}

void FindReplaceDialog::wireUp() {
  connect(EditFind, &QLineEdit::textChanged, this, &FindReplaceDialog::updateButtons);
  connect(BtnFindNext, &QPushButton::clicked, this, &FindReplaceDialog::findNextRequested);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  if (withReplace) {
    connect(BtnReplace, &QPushButton::clicked, this, &FindReplaceDialog::replaceRequested);
    connect(BtnReplaceAll, &QPushButton::clicked, this, &FindReplaceDialog::replaceAllRequested);
  }
}

void FindReplaceDialog::updateButtons() {
  const bool any = !EditFind->text().isEmpty();
  BtnFindNext->setEnabled(any);
  if (withReplace) {
    BtnReplace->setEnabled(any);
    BtnReplaceAll->setEnabled(any);
  }
}

QString FindReplaceDialog::findText() const { return EditFind->text(); }

QString FindReplaceDialog::replaceText() const { return EditReplace ? EditReplace->text() : QString(); }

base::FindOptions FindReplaceDialog::options() const {
  base::FindOptions o;
  o.matchCase = CheckCase->isChecked();
  o.wholeWord = CheckWord->isChecked();
  o.down = RadioDown == nullptr || RadioDown->isChecked();
  return o;
}

void FindReplaceDialog::setFindText(const QString& text) { EditFind->setText(text); }

void FindReplaceDialog::present(const QString& selection) {
  // A selection on one line is what the user wants to find; a longer one is
  // more likely a block to search within, and is left out.
  if (!selection.isEmpty() && !selection.contains(QChar::ParagraphSeparator) && !selection.contains('\n')) {
    EditFind->setText(selection);
  }
  show();
  raise();
  activateWindow();
  EditFind->setFocus();
  EditFind->selectAll();
}

void FindReplaceDialog::setReplaceText(const QString& text) {
  if (EditReplace) EditReplace->setText(text);
}

void FindReplaceDialog::setOptions(const base::FindOptions& o) {
  CheckCase->setChecked(o.matchCase);
  CheckWord->setChecked(o.wholeWord);
  if (RadioDown) (o.down ? RadioDown : RadioUp)->setChecked(true);
}

}  // namespace orvex::app
