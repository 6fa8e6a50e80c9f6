// The editor's font dialog: fixed-pitch families only, sizes 8 to 14 points.
// Qt's own font dialog cannot narrow the sizes, so we keep a small one.
#pragma once

#include <QDialog>
#include <QFont>

class QComboBox;
class QLabel;

namespace orvex::app {

class EditorFontDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMinPoints = 8;
  static constexpr int kMaxPoints = 14;

  explicit EditorFontDialog(const QFont& current, QWidget* parent = nullptr);
  QFont selectedFont() const;

 private:
  void buildUi(const QFont& current);
  void wireUp();
  void updateSample();

  QComboBox* ComboFamily = nullptr;
  QComboBox* ComboSize = nullptr;
  QLabel* LabelSample = nullptr;
};

}  // namespace orvex::app
