// Program entry of the desktop program.
#include <QApplication>

#include "app/tform_main.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName("Kelmar");
  QApplication::setApplicationName("OrvexS");
  orvex::app::TFormMain formMain;
  formMain.show();
  return QApplication::exec();
}
