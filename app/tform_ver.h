// TFormVer, the about window. A click anywhere on it closes it, except on
// the home label, which opens the maker's home page and leaves it open.
#pragma once

#include <QDialog>


class QFrame;
class QLabel;

namespace orvex::app {

class TFormVer : public QDialog {
  Q_OBJECT
 public:
  explicit TFormVer(QWidget* parent = nullptr);

  // Centres the window on the screen and shows it modally.
  void showCentred();

 signals:
  void homeRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();

  QLabel* LabelTitle = nullptr;
  QFrame* PanelName = nullptr;
  QLabel* LabelName = nullptr;
  QLabel* LabelVersion = nullptr;
  QLabel* LabelDate = nullptr;
  QLabel* LabelCompany = nullptr;
  QLabel* LabelHome = nullptr;
};

}  // namespace orvex::app
