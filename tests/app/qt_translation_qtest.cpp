// Qt's own dialog texts in Japanese, like every text of the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "app/qt_translation.h"

namespace orvex::app {
namespace {

TEST(QtTranslation, QtDialogTextsComeInJapanese) {
  QTranslator* translator = installQtTranslation(QCoreApplication::instance());
  ASSERT_NE(translator, nullptr) << "qtbase_ja.qm comes with qt6-translations-l10n (scripts/deps.sh)";
  struct Row {
    const char* context;
    const char* text;
  };
  const Row rows[] = {
      {"QFileDialog", "Look in:"},      // the open and save dialogs
      {"QFileDialog", "File &name:"},
      {"QPlatformTheme", "Cancel"},     // dialog buttons
      {"QColorDialog", "&Basic colors"}, // the curve window's background colour
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_NE(QCoreApplication::translate(row.context, row.text), QString::fromLatin1(row.text));
  }
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
}  // namespace orvex::app
