/*
 * Builds a small font dialog of a family combo, a size combo and a sample label drawn in the
 * chosen font. The constructor must call buildUi before wireUp, since the connections need the
 * combos. It then calls updateSample once, because the combo indexes were set before anything was
 * connected. selectedFont reads both combos, both for the sample and for the caller after exec.
 */
#include "app/editor_font_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/fonts.h"
#include "app/qt_tr.h"

namespace orvex::app {

EditorFontDialog::EditorFontDialog(const QFont& current, QWidget* parent) : QDialog(parent) {
  setObjectName("FontDialog");
  setWindowTitle(QTr("フォント"));
  buildUi(current);
  wireUp();
  updateSample();
}

void EditorFontDialog::buildUi(const QFont& current) {
  ComboFamily = new QComboBox(this);
  ComboFamily->setObjectName("ComboFamily");
  QStringList families;
  // The current family is always item 0 and selected, even when it fails the filter below; the
  // loop skips it so it is not listed twice.
  families << current.family();
  for (const QString& family : QFontDatabase::families()) {
    if (family != current.family() && isEditorFontFamily(family) && QFontDatabase::isSmoothlyScalable(family)) {
      families << family;
    }
  }
  ComboFamily->addItems(families);
  ComboFamily->setCurrentIndex(0);

  ComboSize = new QComboBox(this);
  ComboSize->setObjectName("ComboSize");
  // Each item's data holds its point size, which selectedFont reads back.
  for (int points = kMinPoints; points <= kMaxPoints; ++points) ComboSize->addItem(QString::number(points), points);
  // The clamp keeps the index in range: a 20 pt font selects 14 (index 6), and a size given in
  // pixels, whose pointSize is -1, selects 8.
  const int points = std::clamp(current.pointSize(), kMinPoints, kMaxPoints);
  ComboSize->setCurrentIndex(points - kMinPoints);

  LabelSample = new QLabel(this);
  LabelSample->setObjectName("LabelSample");
  LabelSample->setText(QTr("proc{ y = lag1(u, tau); } // 信号処理"));
  LabelSample->setMinimumHeight(48);
  LabelSample->setFrameShape(QFrame::StyledPanel);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("ButtonBox");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(QTr("フォント名"), ComboFamily);
  form->addRow(QTr("サイズ"), ComboSize);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(LabelSample);
  layout->addWidget(buttons);
}

void EditorFontDialog::wireUp() {
  connect(ComboFamily, &QComboBox::currentIndexChanged, this, &EditorFontDialog::updateSample);
  connect(ComboSize, &QComboBox::currentIndexChanged, this, &EditorFontDialog::updateSample);
}

void EditorFontDialog::updateSample() { LabelSample->setFont(selectedFont()); }

QFont EditorFontDialog::selectedFont() const {
  // Fixed pitch and the typewriter hint are set whatever family was picked.
  QFont font(ComboFamily->currentText(), ComboSize->currentData().toInt());
  font.setFixedPitch(true);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace orvex::app
