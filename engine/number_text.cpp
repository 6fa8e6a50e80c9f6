/*
 * Formats simulated times for the status line and time-axis labels. It chooses between the general
 * and fixed forms of number_text.h by magnitude.
 */
#include "engine/number_text.h"

#include <algorithm>

namespace orvex::engine {

std::string durationText(double ms) {
  if (!std::isfinite(ms)) return generalNumber(ms, 4) + "ms";
  // Below 9999.5 ms, the four-digit general form does not switch to exponent form; 9999.4 prints
  // as "9999ms".
  if (std::fabs(ms) < 9999.5) return generalNumber(ms, 4) + "ms";
  const double seconds = ms / 1000.0;
  if (std::fabs(seconds) < 1000.0) return generalNumber(seconds, 4) + "s";
  if (std::fabs(seconds) < 3600.0) return fixedNumber(seconds, 0) + "s";
  // Rounding to whole seconds first makes 7199.6 s read "2h0m0s" rather than an hour with 60
  // minutes.
  const double whole = std::floor(seconds + 0.5);
  const double hours = std::floor(whole / 3600.0);
  const int minutes = static_cast<int>(std::fmod(whole, 3600.0) / 60.0);
  const int rest = static_cast<int>(std::fmod(whole, 60.0));
  return fixedNumber(hours, 0) + "h" + std::to_string(minutes) + "m" + std::to_string(rest) + "s";
}

std::string axisTimeText(double seconds, double tickStep) {
  int decimals = 0;
  if (std::isfinite(tickStep) && tickStep > 0.0) {
    // the fewest decimals that write the step itself exactly (to 1e-6)
    while (decimals < 6) {
      const double scaled = tickStep * std::pow(10.0, decimals);
      // For a step of 0.05, 0 decimals scale it to 0.05 and 1 decimal to 0.5, while 2 give 5. That
      // is whole, so labels get two decimals.
      if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) break;
      ++decimals;
    }
  }
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e15) return generalNumber(seconds, 4);
  std::string text = fixedNumber(seconds, decimals);
  // Removes the minus sign when every digit is zero, as in "-0.00".
  if (text == "-0" || (text.starts_with("-0.") && text.find_first_not_of("-0.") == std::string::npos)) {
    text.erase(0, 1);  // a tick at -0.0 reads 0
  }
  return text;
}

}  // namespace orvex::engine
