// The six windows of the desktop program. main() creates them in this order
// and hands every window the set, so each reaches the others it works with
// without a global.
#pragma once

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

struct Windows {
  TFormMain* main = nullptr;
  ui::TFormSim* sim = nullptr;      // simulator window; holds the project's lines
  ui::TFormCurve* curve = nullptr;  // curve window
  device::TFormCmd* cmd = nullptr;  // never shown; owns the link to the unit
  TFormVer* ver = nullptr;          // about window
  device::TFormMon* mon = nullptr;  // debug monitor
};

}  // namespace orvex::app
