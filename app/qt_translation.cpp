#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvex::app {

QTranslator* installQtTranslation(QObject* owner, base::Language language) {
  // Qt's texts follow the program's language, not the system's locale.
  if (language != base::Language::Japanese) return nullptr;
  auto* translator = new QTranslator(owner);
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace orvex::app
