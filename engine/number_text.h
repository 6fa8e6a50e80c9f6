// Numbers as the run's messages, logs and curve files write them: printf's
// "%.*g" and "%.*f" forms, but always with a decimal point, whatever locale
// the desktop program runs under.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

#include "base/hex_text.h"

namespace orvex::engine {

// "%.{digits}g": 1000 with 4 digits is "1000", 0.1 with 6 is "0.1",
// 1e-05 stays "1e-05".
inline std::string generalNumber(double value, int digits = 6) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

// "%.{decimals}f": 0.25 with 6 decimals is "0.250000".
inline std::string fixedNumber(double value, int decimals = 6) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

// A simulated time for the status line, never in exponent form: up to
// 9999 ms as "%.4g" milliseconds ("t=2000ms"), then seconds ("12.35s",
// "2000s"), from an hour on hours, minutes and seconds ("8h25m30s").
std::string durationText(double ms);

// A time-axis label: value (seconds) with as many decimals as the tick step
// needs (0.2 -> "0.4", 0.05 -> "0.15", 5000 -> "20000"), never "2e+04".
std::string axisTimeText(double seconds, double tickStep);

// Three upper-case hexadecimal digits, as code words and cells are named.
inline std::string hex3Text(int value) { return base::HexDigits(static_cast<uint32_t>(value), 3); }

}  // namespace orvex::engine
