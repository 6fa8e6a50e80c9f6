#include "app/settings.h"

#include <QSettings>
#include <QStringList>
#include <optional>

#include "app/fonts.h"

namespace orvex::app {

namespace {

// A missing value reads as empty. INI files read a bare "a,b" back as a
// list; that is still the text the user wrote.
QString readString(QSettings& store, const QString& key) {
  const QVariant value = store.value(key);
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',');
  return value.toString();
}

std::optional<int> readInteger(QSettings& store, const QString& key) {
  if (!store.contains(key)) return std::nullopt;
  const QVariant value = store.value(key);
  if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
      value.typeId() == QMetaType::UInt) {
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
  }
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  bool ok = false;
  const int n = value.toString().trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

AppSettings::AppSettings() : FontName(kEditorFontName), FontSize(kEditorFontPoints), FontChar(kShiftJisCharset) {}

AppSettings readSettings(QSettings& store) {
  AppSettings s;
  // First block.
  [&] {
    s.CodeFile = readString(store, "CodeFile");
    s.History = readString(store, "History");
    s.CmdMon = readString(store, "CmdMon");
    if (const QString name = readString(store, "FontName"); !name.isEmpty()) s.FontName = name;
    const auto size = readInteger(store, "FontSize");
    if (!size) return;
    s.FontSize = *size;
    const auto charset = readInteger(store, "FontChar");
    if (!charset) return;
    s.FontChar = *charset;
    const auto colour = readInteger(store, "Color");
    if (!colour) return;
    s.Color = static_cast<uint32_t>(*colour) & 0xFFFFFFu;
  }();
  // Second block.
  s.mode = readString(store, "mode");
  if (const auto revision = readInteger(store, "sNum")) s.sNum = *revision;
  return s;
}

bool writeSettings(QSettings& store, const AppSettings& values, bool writeCodeFile) {
  if (writeCodeFile) store.setValue("CodeFile", values.CodeFile);
  store.setValue("Color", static_cast<int>(values.Color));
  store.setValue("History", values.History);
  store.setValue("CmdMon", values.CmdMon);
  store.setValue("FontName", values.FontName);
  store.setValue("FontSize", values.FontSize);
  store.setValue("FontChar", values.FontChar);
  store.sync();
  return store.status() == QSettings::NoError;
}

std::optional<base::Language> storedLanguage() {
  const QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  const QString value = store.value(QStringLiteral("language")).toString();
  if (value != QLatin1String("ja") && value != QLatin1String("en")) return std::nullopt;
  return base::ParseLanguage(value.toStdString());
}

bool storeLanguage(base::Language language) {
  QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  store.setValue(QStringLiteral("language"),
                 language == base::Language::English ? QStringLiteral("en") : QStringLiteral("ja"));
  store.sync();
  return store.status() == QSettings::NoError;
}

}  // namespace orvex::app
