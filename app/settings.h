// The installation's settings: last project, recent projects, editor font,
// curve colour, monitor command list, maintenance mode. They live in
// QSettings("Kelmar", "OrvexS"), are read once at the main window's first
// show and written once at its close. Everything that belongs to a project
// lives in the project file instead.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "base/i18n.h"

class QSettings;

namespace orvex::app {

struct AppSettings {
  QString CodeFile;             // the project opened at start-up; empty: a new project
  QString History;              // recent projects, each followed by ","
  QString CmdMon;               // the monitor's command history, each followed by ","
  QString FontName;             // editor font
  int FontSize = 0;             // points
  int FontChar = 0;             // character set, kept as a stored value only
  uint32_t Color = 0xA0A0A0;    // colour of the curve window's colour dialog (0xRRGGBB)
  QString mode;                 // the maintenance word; shows the monitor at start
  int sNum = 0;                 // when 1 or more, replaces the unit's revision number
  bool damaged = false;         // read only: the store held values that could not be used

  AppSettings();                // the design defaults
};

// Shown once at start when the store was damaged; the close writes it anew.
inline constexpr const char* kSettingsDamagedMessage = base::N_("設定ファイルに読めない値があります。既定値を使います");

// The access word that shows the monitor window at start (exact, case-sensitive).
inline const QString kAccessWord = QStringLiteral("tarnell");

// Reads the two blocks of values. Within a block the values are read in
// order; a missing string reads as empty (an empty "FontName" keeps the
// default), and the first integer that is missing or does not parse as an
// integer ends the block, so every later value keeps its default.
// `damaged` tells that the file did not parse, or that some value is of a
// type it cannot have or, for "FontSize", outside what the font dialog offers.
// A file holding a value that Qt would build through its data stream
// ("@Variant(...)") is not read at all: it is renamed to its name plus
// ".damaged", every value keeps its default and `damaged` is set.
AppSettings readSettings(QSettings& store);

// The editor font's size at start-up: the stored size when the font dialog
// could have given it (8 to 14 points), else the design size. A store edited
// by hand or damaged must not size the editors at thousands of points.
int editorFontPoints(const AppSettings& values);

// Writes the values the close writes, in its order: "CodeFile" (only when
// writeCodeFile), "Color", "History", "CmdMon", "FontName", "FontSize",
// "FontChar". Returns false when the store could not be written.
bool writeSettings(QSettings& store, const AppSettings& values, bool writeCodeFile);

// The language chosen in the settings ("language": "ja" or "en"), read from
// QSettings("Kelmar", "OrvexS"); nothing when unset or unknown.
std::optional<base::Language> storedLanguage();
// Stores it for the next start. Returns false when the store could not be written.
bool storeLanguage(base::Language language);

}  // namespace orvex::app
