#include "app/settings.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <optional>
#include <vector>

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

int digitValue(char c, unsigned base) {
  const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  const int value = (lower >= '0' && lower <= '9') ? lower - '0' : (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// Qt's INI reader turns a value that begins "@Variant(" or "@DateTime(" into
// a value by running its data stream over the bytes that follow; damaged
// bytes there can ask for gigabytes or for a type that cannot be made. It
// does so for a whole section as soon as one key of it is read, and for the
// whole file before a write.
//
// So the file is read here first as that reader reads it, byte by byte:
// quotes group (and are dropped), a backslash escape stands for its
// character, an escape it does not know is dropped with its byte, and a
// backslash before a line end continues the line. A value begins after an
// "=" or a "," outside quotes, and at a line start, after blanks outside
// quotes; "@@" there is an escaped "@". Whether quotes carry over a line end
// and whether comment lines count are read both ways: any reading that finds
// such a value sets the file aside. A text that merely contains
// "@Variant(" further in (a path, say) is an ordinary string and stays.
bool holdsStreamedValueRead(const QByteArray& raw, bool quotesEndWithLine, bool commentLinesSkipped) {
  QByteArray text;  // the decoded bytes; characters beyond ASCII as 0x80
  text.reserve(raw.size());
  std::vector<qsizetype> starts;  // where values begin in text
  bool inQuotes = false;
  bool atValueStart = true;       // blanks and quotes before a value are skipped
  bool atLineStart = true;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const char ch = raw[i];
    if (atLineStart && commentLinesSkipped && !inQuotes && (ch == ';' || ch == '#')) {
      while (i + 1 < raw.size() && raw[i + 1] != '\n' && raw[i + 1] != '\r') ++i;
      continue;
    }
    atLineStart = false;
    if (ch == '\n' || ch == '\r') {
      if (quotesEndWithLine) inQuotes = false;
      if (!inQuotes) {
        atValueStart = true;
        atLineStart = true;
        continue;
      }
    }
    if (ch == '"') {
      inQuotes = !inQuotes;
      continue;
    }
    if (atValueStart && !inQuotes && (ch == ' ' || ch == '\t')) continue;
    if (ch == '\\' && i + 1 < raw.size()) {
      const char escape = raw[++i];
      if (escape == '\n' || escape == '\r') {
        if (escape == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        continue;
      }
      unsigned value = 0;
      bool known = true;
      if (escape == 'x' || escape == 'X' || (escape >= '0' && escape <= '7')) {
        // As many digits as follow; the character keeps the low 16 bits.
        const bool hex = escape == 'x' || escape == 'X';
        const unsigned base = hex ? 16 : 8;
        value = hex ? 0 : static_cast<unsigned>(escape - '0');
        for (int digit; i + 1 < raw.size() && (digit = digitValue(raw[i + 1], base)) >= 0; ++i) {
          value = value * base + static_cast<unsigned>(digit);
        }
        value &= 0xFFFF;
      } else {
        switch (escape) {
          case 'a': value = '\a'; break;
          case 'b': value = '\b'; break;
          case 'f': value = '\f'; break;
          case 'n': value = '\n'; break;
          case 'r': value = '\r'; break;
          case 't': value = '\t'; break;
          case 'v': value = '\v'; break;
          case '"': case '\'': case '?': case '\\': value = static_cast<unsigned char>(escape); break;
          default: known = false; break;
        }
      }
      if (!known) continue;
      if (atValueStart) starts.push_back(text.size());
      atValueStart = false;
      text.append(value < 0x80 ? static_cast<char>(value) : '\x80');
      continue;
    }
    if (atValueStart) starts.push_back(text.size());
    atValueStart = false;
    text.append(static_cast<unsigned char>(ch) < 0x80 ? ch : '\x80');
    if (!inQuotes && (ch == '=' || ch == ',')) atValueStart = true;
  }
  for (const qsizetype at : starts) {
    const QByteArray value = text.mid(at, 10);
    if (value.startsWith("@Variant(") || value.startsWith("@DateTime(")) return true;
  }
  return false;
}

bool holdsStreamedValue(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray raw = file.readAll();
  for (const bool quotesEndWithLine : {false, true}) {
    for (const bool commentLinesSkipped : {false, true}) {
      if (holdsStreamedValueRead(raw, quotesEndWithLine, commentLinesSkipped)) return true;
    }
  }
  return false;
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
