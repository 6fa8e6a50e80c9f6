// TFormMon, the debug monitor: the message log that the compiler, the
// command window and the simulator write to, the compiler's token or symbol
// listing, and a box to send a typed frame to the unit. The main window
// decides when it is shown.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/windows.h"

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

  explicit TFormMon(QWidget* parent = nullptr);
  void attachWindows(const app::Windows& windows);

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

 signals:
  // RadioToken or RadioSymbol was clicked: the owner of the compile result
  // lists the chosen table.
  void listingRequested(bool tokens);

 private:
  void buildUi();
  void wireUp();
  void RadioTokenClick();

  app::Windows windows;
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
