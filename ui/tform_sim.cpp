#include "ui/tform_sim.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/tform_main.h"
#include "compiler/compile_result.h"

namespace orvex::ui {

TFormSim::TFormSim(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FormSim");
  setWindowTitle(QStringLiteral(" voridozuv －操作パネル－"));
  resize(460, 420);
  setMinimumSize(300, 300);
  setMaximumWidth(600);
  buildUi();
  wireUp();
}

TFormSim::~TFormSim() = default;

void TFormSim::attachWindows(const app::Windows& set) { windows = set; }

namespace {

QToolButton* makeButton(QWidget* parent, const char* name, const QString& hint, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

QLineEdit* makeRunEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(QStringLiteral("1"), parent);
  edit->setObjectName(name);
  edit->setAlignment(Qt::AlignCenter);
  return edit;
}

}  // namespace

void TFormSim::buildUi() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBtnSave = makeButton(ToolBar, "ToolBtnSave", QStringLiteral("プロジェクトを保存"), QStringLiteral("保存"));
  ToolBtnSaveAs = makeButton(ToolBar, "ToolBtnSaveAs", QStringLiteral("プロジェクトに名前をつけて保存"),
                             QStringLiteral("名前を付けて保存"));
  ToolBtnSim = makeButton(ToolBar, "ToolBtnSim", QStringLiteral("シミュレーションの開始"), QStringLiteral("シミュレーション"));
  ToolBtnExec = makeButton(ToolBar, "ToolBtnExec", QStringLiteral("運転開始"), QStringLiteral("運転"));
  ToolBtnExec->setCheckable(true);
  ToolBtnExec->setEnabled(false);
  ToolBtnStop = makeButton(ToolBar, "ToolBtnStop", QStringLiteral("運転停止"), QStringLiteral("停止"));
  ToolBtnStop->setEnabled(false);
  ToolBtnRec = makeButton(ToolBar, "ToolBtnRec", QStringLiteral("記録と表示"), QStringLiteral("記録"));
  ToolBtnRec->setEnabled(false);
  for (QToolButton* b : {ToolBtnSave, ToolBtnSaveAs, ToolBtnSim, ToolBtnExec, ToolBtnStop, ToolBtnRec}) {
    ToolBar->addWidget(b);
  }

  PanelV0 = new QWidget(this);
  PanelV0->setObjectName("PanelV0");
  LabelVar = new QLabel(QStringLiteral("信号一覧"), PanelV0);
  LabelVar->setObjectName("LabelVar");
  LBoxVars = new QListWidget(PanelV0);
  LBoxVars->setObjectName("LBoxVars");
  auto* varLayout = new QVBoxLayout(PanelV0);
  varLayout->setContentsMargins(0, 0, 0, 0);
  varLayout->addWidget(LabelVar);
  varLayout->addWidget(LBoxVars);
  PanelV0->setFixedWidth(200);

  PanelC0 = new QWidget(this);
  PanelC0->setObjectName("PanelC0");
  EditPeriod = makeRunEdit(PanelC0, "EditPeriod");
  EditThin = makeRunEdit(PanelC0, "EditThin");
  EditRec = makeRunEdit(PanelC0, "EditRec");
  auto* runLayout = new QFormLayout(PanelC0);
  runLayout->addRow(QStringLiteral("演算周期 [ms]"), EditPeriod);
  runLayout->addRow(QStringLiteral("記録周期比"), EditThin);
  runLayout->addRow(QStringLiteral("記録時間 [s]"), EditRec);
  PanelC0->setFixedWidth(155);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(StatusBar);
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel0->setMinimumWidth(200);
  StatusPanel1 = new QLabel(StatusBar);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusBar->addWidget(StatusPanel0);
  StatusBar->addWidget(StatusPanel1, 1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(PanelV0);
  middle->addWidget(PanelC0);
  middle->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ToolBar);
  layout->addLayout(middle, 1);
  layout->addWidget(StatusBar);
}

void TFormSim::wireUp() {
  connect(ToolBtnSave, &QToolButton::clicked, this, &TFormSim::ToolBtnSaveClick);
  connect(ToolBtnSaveAs, &QToolButton::clicked, this, &TFormSim::ToolBtnSaveAsClick);
  connect(ToolBtnStop, &QToolButton::clicked, this, &TFormSim::ToolBtnStopClicked);
}

void TFormSim::showCompiled(std::shared_ptr<const compiler::CompileResult> result) {
  compiled = std::move(result);
  LBoxVars->clear();
  if (compiled) {
    for (const compiler::Symbol& symbol : compiled->symbols) {
      const QString name = QString::fromStdString(symbol.name);
      if (symbol.kind == "VAR" && symbol.scope == 0 && !name.contains(QStringLiteral("~user"))) {
        LBoxVars->addItem(name);
      }
    }
  }
  EditPeriod->setText(QString::fromStdString(app::GetLineValue(projectLines, "#dtMsec=", "1")));
  EditThin->setText(QString::fromStdString(app::GetLineValue(projectLines, "#thin=", "1")));
  EditRec->setText(QString::fromStdString(app::GetLineValue(projectLines, "#recTime=", "1")));
  show();
  raise();
}

bool TFormSim::isRunning() const { return ToolBtnExec->isChecked(); }

void TFormSim::releaseRunButton() { ToolBtnExec->setChecked(false); }

void TFormSim::ToolBtnStopClick() {
  releaseRunButton();
  ToolBtnSim->setEnabled(true);
  ToolBtnStop->setEnabled(false);
  if (windows.main) windows.main->stopUnit();
  StatusPanel1->clear();
  StatusPanel0->setText(QStringLiteral("運転停止中"));
}

void TFormSim::setSaveEnabled(bool enabled) { ToolBtnSave->setEnabled(enabled); }

bool TFormSim::commitRunEdits() {
  struct Edit {
    QLineEdit* edit;
    const char* key;
    const char* word;
  };
  const Edit edits[] = {{EditPeriod, "#dtMsec=", "演算周期"}, {EditThin, "#thin=", "記録頻度"}, {EditRec, "#recTime=", "記録時間"}};
  bool allRead = true;
  for (const Edit& e : edits) {
    bool ok = false;
    e.edit->text().trimmed().toDouble(&ok);
    if (!ok) {
      if (windows.main) windows.main->dialogs().inform(QString::fromUtf8(e.word) + "を数値として読むことができません");
      allRead = false;
      continue;
    }
    const std::string text = e.edit->text().toStdString();
    if (app::GetLineValue(projectLines, e.key, "1") != text) {
      app::SetLineValue(projectLines, e.key, text);
      modified = true;
    }
  }
  return allRead;
}

QString TFormSim::periodText() const { return EditPeriod->text(); }
QString TFormSim::thinText() const { return EditThin->text(); }
QString TFormSim::recText() const { return EditRec->text(); }

TFormSim::Layout TFormSim::layoutValues() const {
  Layout layout;
  layout.widthCon = PanelC0->width();
  layout.posSplit = PanelV0->width();
  layout.posVar = LBoxVars->width();
  return layout;
}

void TFormSim::ToolBtnSaveClick() {
  if (!windows.main || windows.main->SaveProject()) return;
  StatusPanel0->setText(QStringLiteral("プロジェクトを保存しました"));
  StatusPanel1->clear();
}

void TFormSim::ToolBtnSaveAsClick() {
  if (!windows.main || windows.main->SaveProjectAs()) return;
  StatusPanel0->setText(QStringLiteral("プロジェクトの名前を変えて保存しました"));
  StatusPanel1->clear();
}

}  // namespace orvex::ui
