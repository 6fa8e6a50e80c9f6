// The desktop program's parts put together: the workspace first, then the six
// windows in their order, each given the workspace. main() and the window
// tests build the program through it, so both wire it the same way.
//
// Besides the wiring it does the one job that needs several windows at once:
// the first placement of the simulator and curve windows beside the main
// window.
#pragma once

#include <memory>

#include "app/dialogs.h"
#include "app/workspace.h"

namespace orvex::ui {
class TFormSim;
class TFormCurve;
}  // namespace orvex::ui
namespace orvex::device {
class TFormCmd;
class TFormMon;
}  // namespace orvex::device

namespace orvex::app {

class TFormMain;
class TFormVer;

class Desktop {
 public:
  // `link` reaches the unit (null: no unit, simulation only); with
  // `askWhenNoUnit` a unit that does not answer is a question at start.
  explicit Desktop(Dialogs& dialogs, std::unique_ptr<device::UsbLink> link = nullptr, bool askWhenNoUnit = false);
  ~Desktop();  // the windows go in the reverse order of their making, the workspace last

  Workspace& workspace() { return *space; }
  TFormMain& main() { return *formMain; }
  ui::TFormSim& sim() { return *formSim; }
  ui::TFormCurve& curve() { return *formCurve; }
  device::TFormCmd& cmd() { return *formCmd; }
  TFormVer& ver() { return *formVer; }
  device::TFormMon& mon() { return *formMon; }

 private:
  void placeCompanionWindows();

  std::unique_ptr<Workspace> space;
  std::unique_ptr<TFormMain> formMain;
  std::unique_ptr<ui::TFormSim> formSim;
  std::unique_ptr<ui::TFormCurve> formCurve;
  std::unique_ptr<device::TFormCmd> formCmd;
  std::unique_ptr<TFormVer> formVer;
  std::unique_ptr<device::TFormMon> formMon;
};

}  // namespace orvex::app
