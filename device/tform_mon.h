// TFormMon, the debug monitor: the message log that the compiler, the
// command window and the simulator write to, the compiler's token or symbol
// listing, and a box to send a typed frame to the unit. It follows the
// workspace: its log, the last compile's listing, the project's placement.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/workspace.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace orvex::device {

class TFormMon : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHistoryLimit = 20;

  explicit TFormMon(app::Workspace& workspace, QWidget* parent = nullptr);

  // The log (MemoMessage).
  void appendMessage(const QString& line);
  void clearMessages();
  int messageLineCount() const;
  QString messagesText() const;

  // The listing memo (MemoToken) and which table it shows.
  void setListing(const QString& text);
  bool tokenViewSelected() const;
  void selectTokenView();

  // The send history as the settings store keeps it: entries each followed by ",".
  void setHistoryText(const QString& text);
  QString historyText() const;
  QStringList history() const;

  // For placing the window next to the main window.
  int tokenPanelWidth() const;
  int splitterWidth() const;

  void BtnTxClick();

 private:
  void buildUi();
  void wireUp();
  void RadioTokenClick();
  void takeCompile(const std::shared_ptr<const compiler::CompileResult>& result);
  void placeBeside(const QRect& mainGeometry);

  app::Workspace& space;
  QWidget* PanelToken = nullptr;
  QRadioButton* RadioToken = nullptr;
  QRadioButton* RadioSymbol = nullptr;
  QPlainTextEdit* MemoToken = nullptr;
  QSplitter* Spltr = nullptr;
  QWidget* PanelMessage = nullptr;
  QLabel* LabelMessage = nullptr;
  QPlainTextEdit* MemoMessage = nullptr;
  QComboBox* ComboTx = nullptr;
  QPushButton* BtnTx = nullptr;
};

}  // namespace orvex::device
