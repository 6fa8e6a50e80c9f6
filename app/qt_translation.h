// Qt's own texts in the program's language. Without this the file and colour
// dialogs, the edit fields' context menus and the message boxes' OK button
// would speak English among the Japanese texts.
#pragma once

#include "base/i18n.h"

class QObject;
class QTranslator;

namespace orvex::app {

// For the Japanese program, installs Qt's Japanese translation (qtbase_ja,
// from Qt's translations folder) into the application. Returns the
// translator, owned by owner, or nullptr when the translation is not
// installed or the program speaks English: Qt's texts are English already.
QTranslator* installQtTranslation(QObject* owner, base::Language language = base::Language::Japanese);

}  // namespace orvex::app
