/*
 * Turns the unit's information reply into flags, flash figures and display text. decodeInfoReply
 * reads the revision from fixed columns unless the settings override it, and maps it through
 * deviceInfoForRevision. It then reads the key=value fields with keyValue and computes FlashUse
 * only when all three addresses arrived. The text helpers format the result for the status bar,
 * the monitor and the message pane.
 */
#include "device/device_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "base/i18n.h"

namespace orvex::device {

namespace {
bool specialBuild(int r) { return r == 2 || r == 5 || r == 8 || r == 11; }
}  // namespace

DeviceInfo deviceInfoForRevision(int revision) {
  DeviceInfo info;
  info.unitPresent = true;
  info.deviceRevision = revision;
  const bool special = specialBuild(revision);
  // Examples: revision 20 gives userLimitAbs and oldFlashMap; 22 gives branchPad and oldFlashMap;
  // 5 gives branchPad only; 40 gives none.
  info.branchPad = (revision >= 22 && revision <= 33) || special;
  info.userLimitAbs = revision <= 21 && !special;
  info.oldFlashMap = revision <= 22 && !special;
  return info;
}

bool lacksExtendedFeatures(const DeviceInfo& info) {
  return info.unitPresent && info.deviceRevision < 18 && !specialBuild(info.deviceRevision);
}

namespace {

std::string hexText(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The value after the first occurrence of `key`: up to `width` leading
// digits of the given base. Nothing when the key or its digits are absent.
std::optional<std::uint32_t> keyValue(std::string_view text, std::string_view key, std::size_t width, int base) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  // Only `width` characters after the key are scanned, and reading stops at the first non-digit,
  // so "EXID=A01Z" gives 0xA01. Only the first occurrence of the key counts.
  std::string_view rest = text.substr(at + key.size(), width);
  std::uint32_t value = 0;
  std::size_t used = 0;
  for (char c : rest) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) break;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    ++used;
  }
  if (used == 0) return std::nullopt;
  return value;
}

bool knownBoard(unsigned exId) {
  switch (exId) {
    case 0xA010: case 0xA020: case 0xA030: case 0xA040: case 0xB030: case 0xC010: return true;
    default: return false;
  }
}

std::string percent(std::int64_t used, double base) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(used) * 100.0 / base);
  return text;
}

}  // namespace

FlashUse flashUse(std::uint32_t addrSW, std::uint32_t addrTBL, std::uint32_t addrCMD, bool oldFlashMap) {
  // The addresses are widened to 64 bits, so an address below its area's start gives a negative
  // figure rather than wrapping.
  const std::int64_t sw = addrSW, tbl = addrTBL, cmd = addrCMD;
  FlashUse use;
  if (oldFlashMap) {
    use.usedSw = sw - 0x0800C000;
    use.usedTbl = tbl - 0x0800FFFC;
    use.freeSw = 0x08010000 - sw;
  } else {
    use.usedSw = sw - 0x08010000;
    use.usedTbl = tbl - 0x08013FFC;
    use.freeSw = 0x08014000 - sw;
  }
  // Only the command-area use is clamped at 0. Example in the new layout: addrSW 0x08010400 gives
  // usedSw 1024 and freeSw 15360.
  use.usedCmd = std::max<std::int64_t>(cmd - 0x08020000, 0);
  use.freeTbl = 0x08020000 - tbl;
  use.freeCmd = 0x08100000 - cmd;
  return use;
}

Result<InfoReply> decodeInfoReply(std::string_view raw, int settingsRevision) {
  InfoReply reply;
  // Anything from the first NUL on is dropped; without a NUL the whole reply is kept.
  reply.text = std::string(raw.substr(0, raw.find('\0')));
  const std::string_view text = reply.text;

  int revision = settingsRevision;
  if (revision <= 0) {
    // Characters 13 to 16, counted from 1.
    const std::string_view field = text.size() >= 16 ? text.substr(12, 4) : std::string_view{};
    std::size_t digits = 0;
    revision = 0;
    for (char c : field) {
      // Leading spaces are skipped, but any other non-digit, a trailing space included, refuses
      // the field. So "  40" reads 40, while "40  " is refused.
      if (c == ' ' && digits == 0) continue;
      if (c < '0' || c > '9') { digits = 0; break; }
      revision = revision * 10 + (c - '0');
      ++digits;
    }
    if (digits == 0) {
      return Status::error(StatusKind::BadData, "the unit's information reply carries no revision number");
    }
  }
  reply.info = deviceInfoForRevision(revision);
  reply.revisionText = std::to_string(revision);
  // Example: 40 becomes "0040"; a five-digit revision stays as it is.
  if (reply.revisionText.size() < 4) reply.revisionText.insert(0, 4 - reply.revisionText.size(), '0');
  // The start is clamped, so a reply of ten characters or fewer gives an empty model instead of
  // throwing.
  reply.model = std::string(text.substr(std::min<std::size_t>(10, text.size()), 2));

  auto take = [&](std::string_view key, std::size_t width, int base) -> std::uint32_t {
    const std::optional<std::uint32_t> value = keyValue(text, key, width, base);
    if (!value) reply.missingKeys.emplace_back(key);
    return value.value_or(0);
  };
  reply.exId = take("EXID=", 4, 16);
  reply.gMode = static_cast<int>(take("gMode=", 1, 10));
  reply.addrSW = take("addrSW=", 8, 16);
  reply.addrTBL = take("addrTBL=", 8, 16);
  reply.addrCMD = take("addrCMD=", 8, 16);
  reply.stdAlone = static_cast<int>(take("stdAlone=", 1, 10));

  bool addressesComplete = true;
  for (const std::string& key : reply.missingKeys) {
    // rfind at position 0 is a prefix test; any missing addr key leaves flash all zero.
    if (key.rfind("addr", 0) == 0) addressesComplete = false;
  }
  if (addressesComplete) reply.flash = flashUse(reply.addrSW, reply.addrTBL, reply.addrCMD, reply.info.oldFlashMap);
  return reply;
}

std::string connectionStatusText(const InfoReply& reply) {
  // The board id is shown, as four hex digits, only for the boards knownBoard lists.
  if (knownBoard(reply.exId)) {
    return base::TrF("Orvex-1 {0}-{1}を接続しています。拡張I/Fは{2}です。", reply.model, reply.revisionText,
                     hexText(reply.exId, 4));
  }
  return base::TrF("Orvex-1 {0}-{1}を接続しています。", reply.model, reply.revisionText);
}

std::vector<std::string> flashMonitorLines(const FlashUse& flash) {
  // Negative figures show as their 32-bit two's complement, e.g. -4 as FFFFFFFC.
  auto word = [](std::int64_t v) { return hexText(static_cast<std::uint32_t>(v), 8); };
  return {"usedSw =" + word(flash.usedSw), "usedTbl=" + word(flash.usedTbl), "usedCmd=" + word(flash.usedCmd)};
}

std::vector<std::string> infoSummaryLines(const InfoReply& reply) {
  // The table-area base follows the flash layout. Example: usedSw 1024 of 16384 shows as "6.25%".
  const double tableBase = reply.info.oldFlashMap ? 65536.0 : 49152.0;
  return {
      "",
      base::TrF("起動モード 　: {0}", reply.stdAlone == 0 ? base::Tr("通常運転") : base::Tr("スタンドアロン")),
      base::TrF("スイッチ消費 : {0}", percent(reply.flash.usedSw, 16384.0)),
      base::TrF("テーブル消費 : {0}", percent(reply.flash.usedTbl, tableBase)),
      base::TrF("コマンド消費 : {0}", percent(reply.flash.usedCmd, 917504.0)),
  };
}

}  // namespace orvex::device
