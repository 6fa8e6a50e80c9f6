// Small pure helpers on texts and numbers shared by the settings, the
// compiler, the simulation run, the curve window and the device link. None
// keeps state, touches a file or shows anything.
//
// Texts are UTF-8. Every helper here searches for ASCII delimiters only, so
// it works on bytes; a multi-byte character is never split by a search.
// "Find" always means the first occurrence, compared exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::base {

// Every item followed by one ",": {a, b} gives "a,b,"; no items give "".
std::string CommaJoin(const std::vector<std::string>& items);

// Appends to list the pieces of text that are each followed by a ",".
// "a,,b," adds a, "" and b; a last piece without "," is ignored ("a,b" adds a).
void CommaSplit(std::string_view text, std::vector<std::string>& list);

// Field n (0-based) of a comma-separated line as read from a data file, its
// line break included: after n commas the field runs to the next ",", or, for
// the last field, to the end without the final character (the line break).
// Missing commas give "". A caller holding a line without its break appends
// one, or the last field loses a character.
std::string CommaField(std::string_view text, int n);

// The text after the first occurrence of key, up to its first ","; "" when
// key does not occur. KeyField("adRange=5,adOS=3", "adOS=") is "3".
std::string KeyField(std::string_view text, std::string_view key);

// Deletes the first occurrence of part until none is left (so removing "ab"
// from "aabb" leaves ""). An empty part changes nothing.
std::string RemoveAll(std::string text, std::string_view part);

// "A".."Z" become "a".."z"; every other byte stays.
std::string LowerAscii(std::string_view text);

// Unsigned decimal digits as a number; any other character (a sign, a point)
// gives -1, an empty text 0. A value beyond the 32-bit range stays at
// INT32_MAX, so an over-long size literal is never mistaken for a small one.
int32_t DecimalValue(std::string_view text);

// Hexadecimal digits (either case) as a 32-bit pattern: each digit shifts the
// value left by 4 and bits shifted out are lost, so "ffffffff" is -1 and
// "100000000" is 0. Any other character gives -1, an empty text 0.
int32_t HexValue(std::string_view text);

// Decimal text of n with "0" (or " ") put in front until it is at least width
// characters long. ZeroPadded(7, 3) is "007". The fill goes in front of a
// sign too: ZeroPadded(-5, 4) is "00-5"; the callers pass counts.
std::string ZeroPadded(int64_t n, int width);
std::string BlankPadded(int64_t n, int width);

// Elapsed time as "[Dday  ]hh:mm:ss", seconds truncated:
// 93784.7 gives "1day  02:03:04", 59.9 gives "00:00:59". A negative or
// non-finite value shows as "00:00:00".
std::string DurationText(double seconds);

// Rounds a time-axis length to a round number and gives the tick step: the
// value is scaled into [10, 100), rounded (up by up to 0.9 when roundUp),
// raised to a multiple of 2, 4, 5 or 10 by its size, and scaled back. With
// roundUp, 7.3 gives 8 (step 1) and 0.55 gives 0.55 (step 0.05).
// The step is always finite and above 0, so a caller may divide by it:
// x <= 0 or NaN gives 0 with step 1 (an empty view starts and ends at 0);
// x is otherwise taken within [1e-30, 1e30], so +inf gives 1e30.
float RoundTime(float x, bool roundUp, float& step);

// Widens a and b to numbers with d significant digits, the larger magnitude
// setting the scale for both: the larger magnitude moves away from zero, the
// smaller one towards zero, unless the two have opposite signs, when both
// move away. (1.23, 4.56) gives (1.2, 4.6); (-1.23, 4.56) gives (-1.3, 4.6).
// A bound that was not positive comes back negative (or -0).
// Both bounds 0, or a bound that is NaN or infinite, leave a and b unchanged:
// there is no scale to round to. d is taken within 1..9.
void RoundRangeOutward(double& a, double& b, int d);

}  // namespace orvex::base
