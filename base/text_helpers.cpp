/*
 * Pure helpers for comma-separated settings texts, decimal and hex literals, padded numbers,
 * elapsed times and round axis bounds. Each function stands alone, apart from the padding pair
 * sharing one formatter and DurationText using a two-digit one.
 */
#include "base/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/hex_text.h"

namespace orvex::base {

std::string CommaJoin(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    out += item;
    out += ',';
  }
  return out;
}

void CommaSplit(std::string_view text, std::vector<std::string>& list) {
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return;
    list.emplace_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
}

std::string CommaField(std::string_view text, int n) {
  for (int i = 0; i < n; ++i) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
  std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) return std::string(text.substr(0, comma));
  if (text.empty()) return {};
  // The last field ends in the line's break character, which is not part of it.
  return std::string(text.substr(0, text.size() - 1));
}

std::string KeyField(std::string_view text, std::string_view key) {
  std::size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + key.size());
  return std::string(rest.substr(0, rest.find(',')));
}

std::string RemoveAll(std::string text, std::string_view part) {
  if (part.empty()) return text;
  // Each search restarts at the front, so a match formed when the text closes up around a removed
  // one is removed too. In "aabb", the middle "ab" goes first, then the "ab" that closes up.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part)) {
    text.erase(at, part.size());
  }
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they never change.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

int32_t DecimalValue(std::string_view text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    // Clamping at every digit keeps value at most INT32_MAX, so value * 10 + 9 stays well inside
    // int64: "99999999999" gives 2147483647.
    value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
  }
  return static_cast<int32_t>(value);
}

int32_t HexValue(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return -1;
    // Shifting an unsigned value keeps the wrap defined. The final cast turns patterns from
    // 0x80000000 upward into negatives.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

namespace {

std::string padded(int64_t n, int width, char fill) {
  std::string digits = std::to_string(n);
  if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), fill);
  }
  return digits;
}

std::string twoDigits(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

}  // namespace

std::string ZeroPadded(int64_t n, int width) { return padded(n, width, '0'); }
std::string BlankPadded(int64_t n, int width) { return padded(n, width, ' '); }

std::string DurationText(double seconds) {
  double x = (std::isfinite(seconds) && seconds > 0) ? seconds : 0.0;
  // days stays a double and is printed with %.0f, so a large count is never converted to int. For
  // example, 3599.99 gives 0 days, 59 minutes and 59 seconds, shown as "00:59:59".
  double days = std::trunc(x / 86400);
  x -= days * 86400;
  // x may come out a hair outside [0, 86400) for huge inputs; keep the fields in range.
  x = std::clamp(x, 0.0, 86399.0);
  int hours = static_cast<int>(x / 3600);
  x -= hours * 3600.0;
  int minutes = static_cast<int>(x / 60);
  x -= minutes * 60.0;
  int secs = static_cast<int>(x);
  std::string out;
  if (days != 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", days);
    out = buffer;
    out += "day  ";
  }
  out += twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(secs);
  return out;
}

float RoundTime(float x, bool roundUp, float& step) {
  if (!(x > 0)) {  // also NaN
    step = 1.0f;
    return 0.0f;
  }
  x = std::clamp(x, 1e-30f, 1e30f);
  int n = 0;
  while (x < 10) {
    x = static_cast<float>(x * 10.0);
    --n;
  }
  while (x >= 100) {
    x = static_cast<float>(x * 0.1);
    ++n;
  }
  // c is a whole number in 10..100. A c of 35 takes unit 4 and becomes (35 + 3) / 4 * 4 = 36, and
  // 73 with unit 10 becomes 80 by the same integer division.
  int c = static_cast<int>(roundUp ? x + 0.9 : x);
  int unit;
  if (c < 30) {
    unit = 2;
  } else if (c < 40) {
    unit = 4;
  } else if (c < 70) {
    unit = 5;
  } else {
    unit = 10;
  }
  float value = static_cast<float>((c + unit - 1) / unit * unit);
  step = static_cast<float>(unit);
  // n counts the decades removed while scaling, so value and step are multiplied back by 10 for
  // each decade, or by 0.1 when n is negative.
  for (; n > 0; --n) {
    value = static_cast<float>(value * 10.0);
    step = static_cast<float>(step * 10.0);
  }
  for (; n < 0; ++n) {
    value = static_cast<float>(value * 0.1);
    step = static_cast<float>(step * 0.1);
  }
  return value;
}

void RoundRangeOutward(double& a, double& b, int d) {
  if (!std::isfinite(a) || !std::isfinite(b) || (a == 0 && b == 0)) return;
  d = std::clamp(d, 1, 9);
  bool aPositive = a > 0;
  bool bPositive = b > 0;
  bool oppositeSigns = a * b < 0;
  double magA = std::fabs(a);
  double magB = std::fabs(b);
  bool aIsBig = magA >= magB;
  double big = aIsBig ? magA : magB;
  double small = aIsBig ? magB : magA;

  float t = std::pow(10.0f, static_cast<float>(d));
  int n = 0;
  // Scales big into [t / 10, t), which gives d digits before the point, and scales small by the
  // same factor.
  while (0.1 * t > big) {
    big *= 10;
    small *= 10;
    --n;
  }
  while (big >= t) {
    big *= 0.1;
    small *= 0.1;
    ++n;
  }
  big = std::trunc(big + 0.99);
  // Same-sign bounds truncate the smaller magnitude toward zero. With d = 1, (250, 30) scales down
  // by 100 to 2.5 and 0.3, these become 3 and 0, and the result is (300, 0).
  small = oppositeSigns ? std::trunc(small + 0.99) : std::trunc(small);
  for (; n > 0; --n) {
    big *= 10;
    small *= 10;
  }
  for (; n < 0; ++n) {
    big *= 0.1;
    small *= 0.1;
  }
  a = aIsBig ? big : small;
  b = aIsBig ? small : big;
  // Signs come back from the original bounds; a zero bound counts as not positive and becomes -0.
  if (!aPositive) a = -a;
  if (!bPositive) b = -b;
}

}  // namespace orvex::base
