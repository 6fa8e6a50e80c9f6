// Qt's own texts in the program's language. Every text of ours is Japanese;
// without this the file and colour dialogs, the edit fields' context menus
// and the message boxes' OK button would speak English among them.
#pragma once

class QObject;
class QTranslator;

namespace orvex::app {

// Installs Qt's Japanese translation (qtbase_ja, from Qt's translations
// folder) into the application. Returns the translator, owned by owner, or
// nullptr when the translation is not installed: Qt's texts then stay
// English and nothing else changes.
QTranslator* installQtTranslation(QObject* owner);

}  // namespace orvex::app
