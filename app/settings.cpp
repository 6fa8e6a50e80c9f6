#include "app/settings.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <optional>

#include "app/editor_font_dialog.h"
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

int digitValue(QChar c, unsigned base) {
  const int value = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// Qt's INI reader turns a stored text that begins "@Variant(" or
// "@DateTime(" into a value by running its data stream over the bytes that
// follow; damaged bytes there can ask for gigabytes or for a type that
// cannot be made. It does so for a whole section as soon as one key of it is
// read, and for the whole file before a write. Where such a text begins
// depends on the reader's quoting and escapes, so the whole file is decoded
// as that reader decodes values (quotes dropped, escapes and continued
// lines resolved) and such a text anywhere in it counts.
bool holdsStreamedValue(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString raw = QString::fromUtf8(file.readAll());
  QString text;
  text.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    char16_t ch = raw[i].unicode();
    if (ch == u'"') continue;
    if (ch == u'\\' && i + 1 < raw.size()) {
      const char16_t escape = raw[++i].unicode();
      const bool hex = escape == u'x' || escape == u'X';
      if (escape == u'\n' || escape == u'\r') {
        if (escape == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n') ++i;
        continue;
      }
      if (hex || (escape >= u'0' && escape <= u'7')) {
        // As many digits as follow; the character keeps the low 16 bits.
        const unsigned base = hex ? 16 : 8;
        unsigned value = hex ? 0 : escape - u'0';
        for (int digit; i + 1 < raw.size() && (digit = digitValue(raw[i + 1], base)) >= 0; ++i) {
          value = value * base + static_cast<unsigned>(digit);
        }
        ch = static_cast<char16_t>(value & 0xFFFF);
      } else {
        ch = escape;
      }
    }
    text.append(QChar(ch));
  }
  return text.contains(QLatin1String("@Variant(")) || text.contains(QLatin1String("@DateTime("));
}

// A value that is there but cannot serve: the file was edited by hand or
// damaged, and the user is told once.
bool unusable(QSettings& store) {
  if (store.status() == QSettings::FormatError) return true;
  for (const char* key : {"CodeFile", "History", "CmdMon", "FontName", "mode"}) {
    if (!store.contains(key)) continue;
    const int type = store.value(key).typeId();
    if (type != QMetaType::QString && type != QMetaType::QStringList && type != QMetaType::QByteArray) return true;
  }
  for (const char* key : {"FontSize", "FontChar", "Color", "sNum"}) {
    if (store.contains(key) && !readInteger(store, key)) return true;
  }
  return false;
}

}  // namespace

AppSettings::AppSettings() : FontName(kEditorFontName), FontSize(kEditorFontPoints), FontChar(kShiftJisCharset) {}

AppSettings readSettings(QSettings& store) {
  AppSettings s;
  // Such a file is never read: it is kept aside, and the store starts empty
  // (the close writes it anew).
  if (const QString name = store.fileName(); holdsStreamedValue(name)) {
    QFile::remove(name + QStringLiteral(".damaged"));
    if (!QFile::rename(name, name + QStringLiteral(".damaged"))) QFile::remove(name);
    store.sync();
    s.damaged = true;
    return s;
  }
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
  s.damaged = unusable(store) || (store.contains("FontSize") && editorFontPoints(s) != s.FontSize);
  return s;
}

int editorFontPoints(const AppSettings& values) {
  const bool offered = values.FontSize >= EditorFontDialog::kMinPoints && values.FontSize <= EditorFontDialog::kMaxPoints;
  return offered ? values.FontSize : kEditorFontPoints;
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
  // A file that did not parse keeps FormatError from its reading; the write
  // itself fails only with AccessError.
  return store.status() != QSettings::AccessError;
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
