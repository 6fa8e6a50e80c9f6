/*
 * Maps font families the program names to installed fallbacks when they are missing, and builds
 * the editor and interface fonts. installFontSubstitutes has to run before those families are used
 * for the substitutions to apply. isEditorFontFamily decides which families the font dialog
 * offers.
 */
#include "app/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace orvex::app {

namespace {

// Nothing is registered when the family exists or when no candidate is installed; otherwise the
// installed candidates keep their listed order.
void substituteIfMissing(const QString& family, const QStringList& candidates) {
  if (QFontDatabase::hasFamily(family)) return;
  QStringList installed;
  for (const QString& candidate : candidates) {
    if (QFontDatabase::hasFamily(candidate)) installed << candidate;
  }
  if (!installed.isEmpty()) QFont::insertSubstitutions(family, installed);
}

}  // namespace

void installFontSubstitutes() {
  substituteIfMissing(kEditorFontName, {"Noto Sans Mono CJK JP", "DejaVu Sans Mono", "Monospace"});
  substituteIfMissing(kInterfaceFontName, {"Noto Sans CJK JP", "DejaVu Sans"});
  substituteIfMissing(QStringLiteral("ＭＳ Ｐ明朝"), {"Noto Serif CJK JP", "Noto Sans CJK JP"});
  substituteIfMissing(QStringLiteral("Arial Black"), {"DejaVu Sans", "Noto Sans CJK JP"});
  substituteIfMissing(QStringLiteral("Arial"), {"Liberation Sans", "DejaVu Sans", "Noto Sans CJK JP"});
}

QFont designEditorFont() {
  QFont font(kEditorFontName, kEditorFontPoints);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// The interface font takes the editor's point size.
QFont interfaceFont() { return QFont(kInterfaceFontName, kEditorFontPoints); }

// The editor's own family counts even when the database does not report it as fixed-pitch.
bool isEditorFontFamily(const QString& family) {
  return QFontDatabase::isFixedPitch(family) || family.contains(QStringLiteral("Mono"), Qt::CaseInsensitive) ||
         family == kEditorFontName;
}

}  // namespace orvex::app
