#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvex::app {

QTranslator* installQtTranslation(QObject* owner) {
  auto* translator = new QTranslator(owner);
  // Japanese whatever the system's locale: the program's own texts are.
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace orvex::app
