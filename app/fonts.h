// The fonts the windows were designed with are Windows fonts. Where they are
// missing we let Qt substitute installed ones, so the design names stay the
// names we store and show ("ＭＳ 明朝" in the settings and the font dialog).
#pragma once

#include <QFont>
#include <QString>

namespace orvex::app {

inline const QString kEditorFontName = QStringLiteral("ＭＳ 明朝");
inline const QString kInterfaceFontName = QStringLiteral("ＭＳ Ｐゴシック");
constexpr int kEditorFontPoints = 9;  // the design's 12-pixel height at 96 dpi
constexpr int kShiftJisCharset = 128; // kept as a stored value only

// Registers substitutes for the design fonts that are not installed:
// fixed-pitch CJK for the Mincho editor font, proportional CJK for the
// Gothic interface font. Call once before creating windows.
void installFontSubstitutes();

// The design editor font: "ＭＳ 明朝", 9 points, fixed pitch.
QFont designEditorFont();

// The interface font of the windows.
QFont interfaceFont();

// Whether a family may serve as an editor font: fixed pitch (the CJK mono
// families count, though their full-width glyphs are twice as wide).
bool isEditorFontFamily(const QString& family);

}  // namespace orvex::app
