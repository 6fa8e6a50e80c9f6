#include "ui/tform_curve.h"

namespace orvex::ui {

TFormCurve::TFormCurve(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FormCurve");
  setWindowTitle(QStringLiteral(" 履歴モニタ"));
  resize(640, 420);
}

void TFormCurve::attachWindows(const app::Windows& set) { windows = set; }

}  // namespace orvex::ui
