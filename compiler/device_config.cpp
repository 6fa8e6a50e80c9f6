/*
 * Turns the compiled program's settings into the configuration frame for an attached expansion
 * board. analogueSetup reads the adRange and adOS constants from ConstTable. buildDeviceConfig
 * checks the board number in the xType symbol's code against the connected board and hands the
 * code text to a per-board encoder. Each encoder returns a hex text or a failure text, which is
 * then wrapped as "#", a two-digit length, "d" and the text. Failure texts contain "error" or are
 * "-1" or "-3"; failed() and failureMessage() recognise them from DeviceConfig::text.
 */
#include "compiler/device_config.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/i18n.h"

namespace orvex::compiler {

namespace {

// The failure texts stay untranslated in DeviceConfig::text, where failed()
// looks for "error"; failureMessage() translates them.
constexpr const char* kPwmSetting = base::N_("error PWMの設定に矛盾があります");
constexpr const char* kPwmChoice = base::N_("error PWMの指定に矛盾があります");
// This text has no "error" in it: it goes into notes, and the configuration still counts as built.
constexpr const char* kNoPwmNote = base::N_("拡張I/FのPWM出力設定がありません");
constexpr const char* kNotConnected = base::N_("error 拡張インターフェースが接続されていません");
constexpr const char* kWrongBoard = base::N_("error 拡張インターフェースの指定が接続と異なります");
constexpr const char* kCounterModes = base::N_("error カウンタ設定に矛盾があります");
constexpr const char* kCounterEntries = base::N_("error カウンタの設定に矛盾があります");
constexpr const char* kModelName = base::N_("error 型名の指定に矛盾があります");

// Upper-case hex, zero-padded to at least digits characters, e.g. hex(10, 2) gives "0A".
std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string without(std::string_view text, std::string_view drop) {
  std::string out;
  for (char c : text) {
    if (drop.find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

// The characters after `key` up to the next comma or the end; empty when the
// key is absent.
std::string keyValue(std::string_view text, std::string_view key) {
  // The key is found as a plain substring at its first occurrence, e.g. "count=121212,pwm=2-0.5"
  // with "pwm=" gives "2-0.5".
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + key.size());
  return std::string(rest.substr(0, rest.find(',')));
}

// Starts from 0x80 plus adOS and sets bit 0x08 unless adRange is 5, e.g. adOS 2 gives "82" with
// range 5 and "8A" otherwise.
std::string adByte(const AnalogueSetup& ad) {
  return hex(static_cast<unsigned>((0x80 + ad.adOS) | (ad.adRange != 5 ? 8 : 0)), 2);
}

// Board 0xB030: counters and a PWM output.
std::string counterPwmBoard(std::string y) {
  // y has been stripped of spaces and quotes and lower-cased, but keeps its dashes, which the
  // formats below rely on.
  if (y.rfind("b030,", 0) != 0) return "-1";
  y.erase(0, 5);

  std::string pwm = "0";
  // The pwm value is "[-]m-number", where m (1..4) picks a factor and factor × number, truncated,
  // must stay below 65536. For example "2-0.5" gives 15000 × 0.5 = 7500 = 0x1D4C and so "831D4C";
  // "-2-0.5" gives "821D4C".
  if (const std::string value = keyValue(y, "pwm="); !value.empty()) {
    std::size_t p = 0;
    const bool minus = value[p] == '-';
    if (minus) ++p;
    if (p >= value.size() || value[p] < '1' || value[p] > '4') return kPwmChoice;
    const int m = value[p++] - '0';
    if (p >= value.size() || value[p++] != '-') return kPwmChoice;
    const std::string number = value.substr(p);
    bool digits = false, point = false;
    for (char c : number) {
      if (isDigit(c)) digits = true;
      else if (c == '.' && !point) point = true;
      else return kPwmChoice;
    }
    if (!digits) return kPwmChoice;
    static constexpr double kTicks[] = {60000.0, 15000.0, 3750.0, 937.5};
    const double c = std::trunc(kTicks[m - 1] * std::strtod(number.c_str(), nullptr));
    if (c >= 65536.0) return kPwmChoice;
    pwm = "8" + std::to_string(2 * (m - 1) + (minus ? 0 : 1)) + hex(static_cast<unsigned>(c), 4);
  }

  // Each count entry is an optional "-" and then 1, 2 or 4, mapped to one digit: 1→2, -1→3, 2→4,
  // -2→5, 4→6, -4→7. Exactly six entries are needed, e.g. "111111" with no pwm gives "E1811222222"
  // + "0".
  const std::string count = keyValue(y, "count=");
  if (count.empty()) return kModelName;
  std::string digits;
  for (std::size_t p = 0; p < count.size();) {
    const bool minus = count[p] == '-';
    if (minus) ++p;
    const char d = p < count.size() ? count[p] : '\0';
    int step = -1;
    if (d == '1') step = 0;
    if (d == '2') step = 1;
    if (d == '4') step = 2;
    if (step < 0) return "-3";
    digits += std::to_string(2 + 2 * step + (minus ? 1 : 0));
    ++p;
  }
  if (digits.size() != 6) return kCounterEntries;
  return "E1811" + digits + pwm;
}

// One channel byte of board 0xC010, or the "error" + digit text.
std::string channelByte(const std::string& value) {
  // The byte starts at 0x0C and is built left to right. A leading "-" adds 0x80, and the digit
  // 0..3 adds 0x20 each. A second "-" adds 0x10. Then "2" clears 0x04, "1" clears 0x08 and "4"
  // clears neither. A final "1" adds 3 and a final "0" adds 2. Worked through, "-1-21" gives 0x8C,
  // 0xAC, 0xBC, 0xB8 and then 0xBB, so "BB".
  if (value.empty()) return "0C";
  unsigned byte = 0x0C;
  std::size_t p = 0;
  if (value[p] == '-' || value[p] == '+') {
    if (value[p] == '-') byte += 0x80;
    ++p;
  }
  if (p >= value.size() || value[p] < '0' || value[p] > '3') return "error4";
  byte += 0x20u * static_cast<unsigned>(value[p++] - '0');
  if (p < value.size() && (value[p] == '-' || value[p] == '+')) {
    if (value[p] == '-') byte += 0x10;
    ++p;
  }
  if (p >= value.size()) return "error7";
  const char g = value[p++];
  if (g == '2') byte &= ~0x04u;
  else if (g == '1') byte &= ~0x08u;
  else if (g != '4') return "error5";
  if (p < value.size()) {
    if (value[p] == '1') byte += 0x03;
    else if (value[p] == '0') byte += 0x02;
    else return "error6";
  }
  return hex(byte, 2);
}

bool twoHexDigits(const std::string& value) {
  return value.size() == 2 && hexDigit(value[0]) >= 0 && hexDigit(value[1]) >= 0;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Board 0xC010: two analogue channels, synchronisation and watchdog.
std::string channelBoard(std::string y) {
  if (y.rfind("c010,", 0) != 0) return "error1";
  y.erase(0, 5);
  const std::string ch0 = channelByte(keyValue(y, "ch0="));
  if (ch0.rfind("error", 0) == 0) return ch0;
  const std::string ch1 = channelByte(keyValue(y, "ch1="));
  if (ch1.rfind("error", 0) == 0) return ch1;
  std::string sync = keyValue(y, "sync=");
  if (sync.empty()) {
    sync = "00";
  } else if (!twoHexDigits(sync) || (std::stoul(sync, nullptr, 16) & 0x8E) != 0) {
    return "error4";
  }
  std::string wdog = keyValue(y, "wdog=");
  if (wdog.empty()) {
    wdog = "64";
  } else if (!twoHexDigits(wdog) || wdog == "00") {
    return "error4";
  }
  // Frames carry hex in upper case; the cleaned text was lowered.
  return "F1018" + ch0 + ch1 + upper(sync) + upper(wdog);
}

// Boards 0xA010..0xA040, read from the cleaned text x.
std::string pwmBoard(unsigned exId, const std::string& x, const AnalogueSetup& ad) {
  // x is the xType code with dashes and spaces removed; its case is left as written. Fields are
  // read at fixed 1-based positions by parseField.
  switch (exId) {
    case 0xA010: {
      const ConfigField f = parseField(x, 5, 6);
      if (!f.ok) return kPwmSetting;
      const int k = f.number;
      if (k == 0) return "81000" + adByte(ad) + "00";
      // For k from 1 to 7, 2k fits one hex digit, e.g. k 7 gives "E".
      if (k <= 7) return "A100" + hex(static_cast<unsigned>(2 * k), 1) + adByte(ad) + f.field;
      if (k == 8) return "A1010" + adByte(ad) + f.field;
      return "A1000" + adByte(ad) + f.field;
    }
    case 0xA020: {
      const ConfigField f = parseField(x, 5, 6);
      if (!f.ok) return kPwmSetting;
      if (f.field == "0") return "200100000";
      return "20020" + f.field;
    }
    case 0xA030: {
      const ConfigField f = parseField(x, 11, 6);
      if (!f.ok) return kPwmSetting;
      const std::string modes = x.substr(4, 6);
      int used = 0;
      for (char c : modes) {
        if (c < '0' || c > '7' || c == '4') return kCounterModes;
        if (c != '0') ++used;
      }
      // Six mode characters (0..7, but not 4) follow the board digits. The number of non-zero
      // modes selects the prefix: none gives "E00", one to four "E10", more "E18".
      const int m = used > 4 ? 24 : (used > 0 ? 16 : 0);
      const int k = f.number;
      std::string text = "E" + hex(static_cast<unsigned>(m), 2);
      if (k == 0) return text + "01" + modes;
      if (k == 8) return text + "11" + modes + f.field;
      return text + "0" + hex(static_cast<unsigned>(2 * k + 1), 1) + modes + f.field;
    }
    case 0xA040: {
      const ConfigField f = parseField(x, 5, 7);
      if (!f.ok || f.number < 0 || f.number > 8) return kPwmChoice;
      // The two-digit number n (0..8) becomes hex(2n, 2), followed by the field's characters 1 to
      // 6; the shortcut field "0" adds nothing.
      return "200" + hex(static_cast<unsigned>(2 * f.number), 2) + (f.field.size() > 1 ? f.field.substr(1, 6) : "");
    }
    default:
      return {};
  }
}

}  // namespace

// Reads characters 1 to 3 of each numeric constant's code as a hex cell number, so the index never
// exceeds 0xFFF and stays inside ConstTable. adRange is taken only when it equals 5. adOS is taken
// for 0..6, truncated, e.g. 2.7 gives 2; any other value keeps the default.
AnalogueSetup analogueSetup(const CompileResult& program) {
  AnalogueSetup setup;
  for (const Symbol& symbol : program.symbols) {
    if (symbol.kind != SymbolKind::Digit || symbol.code.size() < 4) continue;
    int cell = 0;
    bool ok = true;
    for (std::size_t i = 1; i < 4; ++i) {
      const int d = hexDigit(symbol.code[i]);
      if (d < 0) ok = false;
      cell = cell * 16 + d;
    }
    if (!ok) continue;
    const float value = program.ConstTable[static_cast<std::size_t>(cell)];
    if (symbol.name == "adRange" && value == 5.0f) setup.adRange = 5;
    if (symbol.name == "adOS" && value >= 0.0f && value <= 6.0f) setup.adOS = static_cast<int>(value);
  }
  return setup;
}

// Only text is inspected, so a filled notes list does not make a configuration failed.
bool DeviceConfig::failed() const {
  return text.find("error") != std::string::npos || text == "-1" || text == "-3";
}

std::string DeviceConfig::failureMessage() const {
  if (text == "-1") return std::string(base::Tr(kModelName)) + " (-1)";
  if (text == "-3") return std::string(base::Tr(kCounterEntries)) + " (-3)";
  // The board C010's codes "error1".."error7" are no catalogue texts and come back unchanged.
  return base::Tr(text.c_str());
}

// Returns the first symbol with that name, whatever its kind, or -1.
int findSymbol(const SymbolList& symbols, std::string_view name) {
  for (std::size_t i = 0; i < symbols.count(); ++i) {
    if (symbols[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// position is 1-based. A "0" there (or "00" for length 7), or a quote, is accepted at once as
// field "0". Otherwise the field needs length - 4 decimal digits and then four hex digits that are
// not all zero. The number is made from the first length - 5 digits. For example, "30012C" at
// length 6 gives number 3 and tail 0x12C.
ConfigField parseField(std::string_view x, int position, int length) {
  ConfigField result;
  if (position < 1 || x.size() < static_cast<std::size_t>(position)) return result;
  const std::size_t p = static_cast<std::size_t>(position - 1);
  const bool zero6 = length == 6 && x[p] == '0';
  const bool zero7 = length == 7 && x[p] == '0' && p + 1 < x.size() && x[p + 1] == '0';
  if (zero6 || zero7 || x[p] == '"') {
    result.ok = true;
    result.field = "0";
    return result;
  }
  if (x.size() - p < static_cast<std::size_t>(length)) return result;
  const std::string_view field = x.substr(p, static_cast<std::size_t>(length));
  for (int i = 0; i < length - 4; ++i) {
    if (!isDigit(field[static_cast<std::size_t>(i)])) return result;
  }
  unsigned tail = 0;
  for (std::size_t i = field.size() - 4; i < field.size(); ++i) {
    const int d = hexDigit(field[i]);
    if (d < 0) return result;
    tail = tail * 16 + static_cast<unsigned>(d);
  }
  if (tail == 0) return result;
  result.ok = true;
  result.field = std::string(field);
  for (int i = 0; i < length - 5; ++i) result.number = result.number * 10 + (field[static_cast<std::size_t>(i)] - '0');
  return result;
}

// Without an xType symbol each board gets a fixed default; A030 and A040 fail, and an unknown
// board gets empty text. With xType, characters 1 to 3 of the cleaned code must read as the
// connected board number without its last hex digit, e.g. 0xA01 for 0xA010.
DeviceConfig buildDeviceConfig(const SymbolList& symbols, unsigned exId, const AnalogueSetup& analogue) {
  DeviceConfig config;
  const int at = findSymbol(symbols, "xType");
  if (at < 0) {
    switch (exId) {
      case 0xA010:
        config.notes.emplace_back(base::Tr(kNoPwmNote));
        config.text = "A1000" + adByte(analogue);
        break;
      case 0xA020:
        config.notes.emplace_back(base::Tr(kNoPwmNote));
        config.text = "200100000";
        break;
      case 0xA030: config.text = kPwmSetting; break;
      case 0xA040: config.text = kPwmChoice; break;
      case 0xB030: config.text = "5000000"; break;
      case 0xC010: config.text = "C10000000"; break;
      default: break;
    }
  } else {
    const std::string& code = symbols[static_cast<std::size_t>(at)].code;
    const std::string x = without(code, "- ");
    int board = 0;
    bool boardRead = x.size() >= 4;
    for (std::size_t i = 1; boardRead && i < 4; ++i) {
      const int d = hexDigit(x[i]);
      if (d < 0) boardRead = false;
      board = board * 16 + d;
    }
    if (exId == 0) {
      config.text = kNotConnected;
    } else if (!boardRead || static_cast<unsigned>(board) != (exId >> 4)) {
      config.text = kWrongBoard;
    } else if (exId == 0xB030 || exId == 0xC010) {
      // Boards B030 and C010 read key=value text, so quotes are also dropped and everything is
      // lower-cased before matching the keys.
      std::string y = without(code, " \"");
      for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      config.text = exId == 0xB030 ? counterPwmBoard(y) : channelBoard(y);
    } else {
      config.text = pwmBoard(exId, x, analogue);
    }
  }
  // The frame is built for failure texts as well. Its length field is the text's size mod 100,
  // e.g. "200100000" gives "#09d200100000".
  char length[8];
  std::snprintf(length, sizeof length, "%02zu", config.text.size() % 100);
  config.frame = std::string("#") + length + "d" + config.text;
  return config;
}

}  // namespace orvex::compiler
