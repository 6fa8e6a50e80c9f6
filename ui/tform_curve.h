// TFormCurve, the curve window: plots the record buffer after a run. This
// shell holds what the main window and the settings need of it: the colour
// of its colour dialog and its place on the screen.
#pragma once

#include <QWidget>
#include <cstdint>

#include "app/windows.h"

namespace orvex::ui {

class TFormCurve : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCurve(QWidget* parent = nullptr);
  void attachWindows(const app::Windows& windows);

  uint32_t dialogColour = 0xA0A0A0;  // colour dialog's colour, 0xRRGGBB ("Color" setting)

 private:
  app::Windows windows;
};

}  // namespace orvex::ui
