// Program entry of the desktop program: the single-instance guard, the
// workspace and the six windows in their order, and the message loop.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/fonts.h"
#include "app/qt_translation.h"
#include "app/settings.h"
#include "base/i18n.h"
#include "app/single_instance.h"
#include "app/desktop.h"
#include "app/tform_main.h"
#include "device/unit_choice.h"

namespace {

// For looking at the program on a display without a person in front of it
// (a virtual X server): ORVEXS_CLICK names a control to click once the
// window is up (on whichever window has it), ORVEXS_SNAPSHOT a PNG file to write the screen into a
// moment later, after which the program ends.
void scheduleSnapshot(orvex::app::Workspace& space, orvex::app::TFormMain& formMain) {
  const QString path = qEnvironmentVariable("ORVEXS_SNAPSHOT");
  if (path.isEmpty()) return;
  const QString click = qEnvironmentVariable("ORVEXS_CLICK");
  const int delay = qEnvironmentVariableIntValue("ORVEXS_SNAPSHOT_MS") > 0 ? qEnvironmentVariableIntValue("ORVEXS_SNAPSHOT_MS") : 3000;
  if (!click.isEmpty()) {
    QTimer::singleShot(delay / 2, &formMain, [&space, click] { space.requestToolClick(click); });
  }
  QTimer::singleShot(delay, &formMain, [path] {
    if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(path);
    QCoreApplication::exit(0);
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Kelmar"));
  QApplication::setApplicationName(QStringLiteral("OrvexS"));
  orvex::app::installFontSubstitutes();
  QApplication::setFont(orvex::app::interfaceFont());
  // Qt took the whole locale from the environment; numbers are read and
  // written the same way everywhere (a decimal point, never a comma).
  std::setlocale(LC_NUMERIC, "C");

  orvex::app::QtDialogs dialogs;
  // orvexs [PROJECT] [--unit ftdi|socket:PATH|none] [--lang ja|en]; ORVEXS_UNIT when no --unit.
  std::vector<std::string> args;
  for (const QString& argument : QApplication::arguments().mid(1)) args.push_back(argument.toStdString());
  const orvex::Result<std::optional<orvex::base::Language>> languageArgument =
      orvex::base::TakeLanguageArgument(args);
  if (!languageArgument) {
    dialogs.showError(QString::fromStdString(languageArgument.status().message()));
    return 2;
  }
  const orvex::base::Language language =
      orvex::base::StartLanguage(*languageArgument, orvex::app::storedLanguage());
  if (const std::string problem = orvex::base::ChooseLanguage(language); !problem.empty()) {
    std::fprintf(stderr, "orvexs: %s\n", problem.c_str());
  }
  orvex::app::installQtTranslation(&application, orvex::base::CurrentLanguage());
  QString project;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--unit") {
      ++i;  // its value
    } else if (args[i].rfind("--unit=", 0) != 0 && project.isEmpty()) {
      project = QString::fromStdString(args[i]);
    }
  }
  const orvex::Result<orvex::device::UnitChoice> unit =
      orvex::device::chooseUnitFromEnvironment(orvex::device::unitArgument(args));
  if (!unit) {
    dialogs.showError(QString::fromStdString(unit.status().message()));
    return 2;
  }
  const QString lockFolder = orvex::app::SingleInstanceGuard::defaultFolder();
  orvex::app::SingleInstanceGuard guard;
  if (const auto exitCode = orvex::app::enterSingleInstance(guard, lockFolder, dialogs, project)) {
    return *exitCode;
  }

  try {
    const bool askWhenNoUnit = unit->kind != orvex::device::UnitChoice::Kind::none;
    orvex::app::Desktop desktop(dialogs, orvex::device::makeUnitLink(*unit), askWhenNoUnit);
    orvex::app::TFormMain& formMain = desktop.main();
    dialogs.setParent(&formMain);
    // Later starts with a project name hand it to us.
    orvex::app::OpenRequestServer openRequests(lockFolder);
    QObject::connect(&openRequests, &orvex::app::OpenRequestServer::openRequested, &formMain,
                     &orvex::app::TFormMain::OpenHandedProject);

    if (!project.isEmpty()) formMain.setStartupProject(project);
    formMain.show();
    scheduleSnapshot(desktop.workspace(), formMain);
    return QApplication::exec();
  } catch (const std::exception& error) {
    dialogs.setParent(nullptr);
    dialogs.showError(QString::fromUtf8(error.what()));
    return 0;
  }
}
