#include "app/tform_main.h"

namespace orvex::app {

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FormMain");
  setWindowTitle("OrvexS");
  resize(900, 640);
}

}  // namespace orvex::app
