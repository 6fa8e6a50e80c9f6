/*
 * Debug monitor window whose widgets are built first and only then wired, since wireUp connects to
 * the widget pointers that buildUi sets. Its log, its listing and its placement follow the
 * workspace's signals. The send box keeps a history of at most kHistoryLimit frames, which is
 * restored from and written back to the settings as comma-ended text.
 */
#include "device/tform_mon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/fonts.h"
#include "app/qt_tr.h"
#include "compiler/compile_result.h"

namespace orvex::device {

TFormMon::TFormMon(app::Workspace& workspace, QWidget* parent) : QWidget(parent, Qt::Window), space(workspace) {
  setObjectName("FormMon");
  setWindowTitle(app::QTr("　デバッグモニタ"));
  resize(760, 520);
  buildUi();
  wireUp();
}

void TFormMon::buildUi() {
  const QFont memoFont = app::designEditorFont();

  PanelToken = new QWidget(this);
  PanelToken->setObjectName("PanelToken");
  RadioToken = new QRadioButton(QStringLiteral("Token"), PanelToken);
  RadioToken->setObjectName("RadioToken");
  RadioSymbol = new QRadioButton(QStringLiteral("Symbol"), PanelToken);
  RadioSymbol->setObjectName("RadioSymbol");
  // The symbol listing is the default until a compile or the user picks tokens.
  RadioSymbol->setChecked(true);
  MemoToken = new QPlainTextEdit(PanelToken);
  MemoToken->setObjectName("MemoToken");
  MemoToken->setReadOnly(true);
  MemoToken->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoToken->setFont(memoFont);
  auto* radios = new QHBoxLayout;
  radios->addWidget(RadioToken);
  radios->addWidget(RadioSymbol);
  radios->addStretch();
  auto* tokenLayout = new QVBoxLayout(PanelToken);
  tokenLayout->setContentsMargins(0, 0, 0, 0);
  tokenLayout->addLayout(radios);
  tokenLayout->addWidget(MemoToken);

  PanelMessage = new QWidget(this);
  PanelMessage->setObjectName("PanelMessage");
  LabelMessage = new QLabel(QStringLiteral("Message"), PanelMessage);
  LabelMessage->setObjectName("LabelMessage");
  MemoMessage = new QPlainTextEdit(PanelMessage);
  MemoMessage->setObjectName("MemoMessage");
  MemoMessage->setReadOnly(true);
  MemoMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoMessage->setFont(memoFont);
  // Tab stops are four average characters of the window's font, not of the memo font.
  MemoMessage->setTabStopDistance(4.0 * QFontMetrics(font()).averageCharWidth());
  ComboTx = new QComboBox(PanelMessage);
  ComboTx->setObjectName("ComboTx");
  ComboTx->setEditable(true);
  // The combo never adds typed text by itself; BtnTxClick decides what enters the history.
  ComboTx->setInsertPolicy(QComboBox::NoInsert);
  ComboTx->setEditText(QStringLiteral("#"));
  BtnTx = new QPushButton(QStringLiteral("Tx"), PanelMessage);
  BtnTx->setObjectName("BtnTx");
  auto* sendRow = new QHBoxLayout;
  sendRow->addWidget(ComboTx, 1);
  sendRow->addWidget(BtnTx);
  auto* messageLayout = new QVBoxLayout(PanelMessage);
  messageLayout->setContentsMargins(0, 0, 0, 0);
  messageLayout->addWidget(LabelMessage);
  messageLayout->addWidget(MemoMessage, 1);
  messageLayout->addLayout(sendRow);

  Spltr = new QSplitter(Qt::Horizontal, this);
  Spltr->setObjectName("Spltr");
  Spltr->addWidget(PanelToken);
  Spltr->addWidget(PanelMessage);
  // The message panel takes any extra width when the window is resized.
  Spltr->setStretchFactor(1, 1);
  Spltr->setSizes({300, 460});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(Spltr);
}

void TFormMon::wireUp() {
  connect(BtnTx, &QPushButton::clicked, this, &TFormMon::BtnTxClick);
  connect(ComboTx->lineEdit(), &QLineEdit::returnPressed, this, &TFormMon::BtnTxClick);
  connect(RadioToken, &QRadioButton::clicked, this, &TFormMon::RadioTokenClick);
  // Both radios call the same handler, which only looks at RadioToken's state.
  connect(RadioSymbol, &QRadioButton::clicked, this, &TFormMon::RadioTokenClick);

  connect(&space, &app::Workspace::logged, this, &TFormMon::appendMessage);
  connect(&space, &app::Workspace::logCleared, this, &TFormMon::clearMessages);
  connect(&space, &app::Workspace::compileFinished, this, &TFormMon::takeCompile);
  connect(&space, &app::Workspace::projectOpened, this, &TFormMon::placeBeside);
  connect(&space, &app::Workspace::windowsClosing, this, &QWidget::close);
  connect(&space, &app::Workspace::settingsApplied, this, [this](const app::AppSettings& values) {
    setHistoryText(values.CmdMon);
    // The window shows itself only in that mode; otherwise it stays hidden until opened some other
    // way.
    if (values.mode == app::kAccessWord) show();
  });
  connect(&space, &app::Workspace::settingsGathering, this,
          [this](app::AppSettings& values) { values.CmdMon = historyText(); });
}

void TFormMon::takeCompile(const std::shared_ptr<const compiler::CompileResult>& result) {
  // The log is cleared at a compile once it has grown this long.
  constexpr int kLineLimit = 500;
  // The log is cleared before the new trace is added, so a long log never cuts the latest
  // compile's trace.
  if (messageLineCount() > kLineLimit) clearMessages();
  if (result) {
    for (const std::string& line : result->trace) appendMessage(QString::fromStdString(line));
    // Switched before the listing is fetched so the listing matches the view that is selected.
    if (result->showTokenView) selectTokenView();
  }
  // Runs even for a null result, refreshing the listing for the current view.
  setListing(space.listing(tokenViewSelected()));
}

// A project was opened: the window goes to the main window's right edge,
// as tall as it.
void TFormMon::placeBeside(const QRect& mainGeometry) {
  // The token panel and the splitter handle overlap the main window, so the message panel starts
  // at its right edge: with the main window at x 100, width 800, panel 300 and handle 5, x is 595.
  move(mainGeometry.x() + mainGeometry.width() - tokenPanelWidth() - splitterWidth(), mainGeometry.y());
  resize(width(), mainGeometry.height());
}

void TFormMon::appendMessage(const QString& line) { MemoMessage->appendPlainText(line); }

void TFormMon::clearMessages() { MemoMessage->clear(); }

int TFormMon::messageLineCount() const {
  // An empty document still reports one block, hence the zero for it.
  return MemoMessage->document()->isEmpty() ? 0 : MemoMessage->document()->blockCount();
}

QString TFormMon::messagesText() const { return MemoMessage->toPlainText(); }

void TFormMon::setListing(const QString& text) { MemoToken->setPlainText(text); }

bool TFormMon::tokenViewSelected() const { return RadioToken->isChecked(); }

void TFormMon::selectTokenView() { RadioToken->setChecked(true); }

void TFormMon::setHistoryText(const QString& text) {
  ComboTx->clear();
  // Each entry ends at a ","; a last piece without one is not an entry.
  const QStringList pieces = text.split(',');
  // For "a,b," the pieces are a, b and an empty one, giving two entries, while "a,b" gives only a.
  for (qsizetype i = 0; i + 1 < pieces.size(); ++i) ComboTx->addItem(pieces[i]);
  ComboTx->setEditText(QStringLiteral("#"));
}

QStringList TFormMon::history() const {
  QStringList items;
  for (int i = 0; i < ComboTx->count(); ++i) items << ComboTx->itemText(i);
  return items;
}

QString TFormMon::historyText() const {
  QString text;
  // Every item gets its trailing comma, so setHistoryText reads this text back to the same list.
  for (const QString& item : history()) text += item + ',';
  return text;
}

int TFormMon::tokenPanelWidth() const { return PanelToken->width(); }

int TFormMon::splitterWidth() const { return Spltr->handleWidth(); }

void TFormMon::BtnTxClick() {
  const QString text = ComboTx->currentText();
  // The text is sent as typed, whether or not it is already in the history.
  space.sendCommand(text.toStdString());
  // A frame already in the list keeps its place, and the match is exact and case-sensitive.
  if (ComboTx->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) ComboTx->insertItem(0, text);
  while (ComboTx->count() > kHistoryLimit) ComboTx->removeItem(ComboTx->count() - 1);
  // The sent frame is put back in the box so it can be sent again at once.
  ComboTx->setEditText(text);
}

void TFormMon::RadioTokenClick() { setListing(space.listing(RadioToken->isChecked())); }

}  // namespace orvex::device
