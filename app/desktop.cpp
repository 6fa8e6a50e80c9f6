#include "app/desktop.h"

#include <QScreen>
#include <QToolBar>
#include <algorithm>

#include "app/tform_main.h"
#include "app/tform_ver.h"
#include "app/window_placement.h"
#include "device/tform_cmd.h"
#include "device/tform_mon.h"
#include "ui/tform_curve.h"
#include "ui/tform_sim.h"

namespace orvex::app {

Desktop::Desktop(Dialogs& dialogs, std::unique_ptr<device::UsbLink> link, bool askWhenNoUnit)
    : space(std::make_unique<Workspace>(dialogs, std::move(link), askWhenNoUnit)),
      formMain(std::make_unique<TFormMain>(*space)),
      formSim(std::make_unique<ui::TFormSim>(*space)),
      formCurve(std::make_unique<ui::TFormCurve>(*space)),
      formCmd(std::make_unique<device::TFormCmd>(*space)),
      formVer(std::make_unique<TFormVer>()),
      formMon(std::make_unique<device::TFormMon>(*space)) {
  space->setProjectHost(formMain.get());
  QObject::connect(formMain.get(), &TFormMain::companionsPlacing, formMain.get(),
                   [this] { placeCompanionWindows(); });
  QObject::connect(formMain.get(), &TFormMain::aboutRequested, formVer.get(), &TFormVer::showCentred);
  QObject::connect(formVer.get(), &TFormVer::homeRequested, formMain.get(), &TFormMain::MenuHomeClick);
}

Desktop::~Desktop() {
  space->setProjectHost(nullptr);
  formMon.reset();
  formVer.reset();
  formCmd.reset();
  formCurve.reset();
  formSim.reset();
  formMain.reset();
}

// Before the start-up project is opened: a project without placement keys
// leaves the simulator and curve windows where these defaults put them.
void Desktop::placeCompanionWindows() {
  const QScreen* display = formMain->screen();
  if (!display) return;
  // Narrowed no further than its toolbar needs: a button pushed into the
  // toolbar's overflow menu is as good as missing for a new user.
  const int simNarrowest =
      std::clamp(formSim->toolBarWidth(), formSim->minimumWidth(), formSim->maximumWidth());
  const int curveNarrowest =
      std::clamp(std::max(formCurve->toolBarWidth(), formCurve->minimumSizeHint().width()),
                 formCurve->minimumWidth(), formCurve->maximumWidth());
  const CompanionPlacement place = companionDefaults(display->availableGeometry(), formMain->geometry(),
                                                     formSim->size(), formCurve->size(), simNarrowest, curveNarrowest);
  formSim->setGeometry(place.sim);
  formCurve->setGeometry(place.curve);
}

}  // namespace orvex::app
