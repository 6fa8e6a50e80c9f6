/*
 * Searching goes through findIn, which tries each start position with matchesAt; findFromSelection
 * and replaceAll repeat findIn calls over ranges. Case folding and word tests work per UTF-16 code
 * unit, with no locale. errorTarget parses a message line with the translated position pattern
 * when one exists, and otherwise with the fixed Japanese markers. Catalogue texts arrive as UTF-8
 * and pass through widened first.
 */
#include "base/edit_rules.h"

#include <climits>

#include "base/i18n.h"

namespace orvex::base {

namespace {

// Folds only ASCII, Latin-1 and full-width capitals, each by adding 0x20. 0xD7 lies among the
// Latin-1 capitals but is not a letter. Other scripts compare exactly.
char16_t foldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);  // Latin-1 capitals
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);            // full-width capitals
  return c;
}

bool isWordChar(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') return true;
  return c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7;  // Latin letters with accents
}

bool matchesAt(std::u16string_view text, std::u16string_view what, std::size_t at, const FindOptions& options) {
  for (std::size_t i = 0; i < what.size(); ++i) {
    char16_t a = text[at + i];
    char16_t b = what[i];
    if (!options.matchCase) {
      a = foldCase(a);
      b = foldCase(b);
    }
    if (a != b) return false;
  }
  if (options.wholeWord) {
    // Neighbours are read from the whole text, so a match at a range edge still fails when a word
    // character lies just outside the range.
    if (at > 0 && isWordChar(text[at - 1])) return false;
    const std::size_t end = at + what.size();
    if (end < text.size() && isWordChar(text[end])) return false;
  }
  return true;
}

// UTF-8 (the catalogue's texts) as the editor's UTF-16.
std::u16string widened(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length, and the mask keeps its payload bits. C3 A9 gives 0x03, then
    // (0x03 << 6) | 0x29 = 0xE9.
    const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    int used = 1;
    for (; used < length && i + used < text.size(); ++used) {
      const auto next = static_cast<unsigned char>(text[i + used]);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
    }
    // Only the bytes read are consumed, so a byte that cut the sequence short starts the next
    // character.
    if (used != length) c = 0xFFFD;  // a broken sequence shows as the replacement character
    // Code points above the BMP become a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives 0xD83D
    // and 0xDE00.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += static_cast<std::size_t>(used);
  }
  return out;
}

// The error and notice lines' position text, "{0} の{1}行目: {2}" with the
// source, line number and message (compiler/diagnostics.cpp writes it).
constexpr const char* kPlacedMessage = N_("{0} の{1}行目: {2}");

// The number text after a caption when the position text is translated:
// what the translation puts between the source and the number must follow
// the caption, and the number runs to what it puts after the number. Nothing
// when the line is not in that form (or the translation is no such pattern).
std::optional<std::u16string> translatedNumberText(std::u16string_view rest) {
  const std::u16string pattern = widened(Tr(kPlacedMessage));
  const std::size_t source = pattern.find(u"{0}");
  const std::size_t number = pattern.find(u"{1}");
  const std::size_t message = pattern.find(u"{2}");
  if (source == std::u16string::npos || number == std::u16string::npos || message == std::u16string::npos ||
      !(source < number && number < message)) {
    return std::nullopt;
  }
  const std::u16string before = pattern.substr(source + 3, number - source - 3);
  const std::u16string after = pattern.substr(number + 3, message - number - 3);
  if (before.empty() || !rest.starts_with(before)) return std::nullopt;
  rest.remove_prefix(before.size());
  const std::size_t end = after.empty() ? std::u16string_view::npos : rest.find(after);
  return std::u16string(rest.substr(0, end));
}

}  // namespace

int findIn(std::u16string_view text, std::u16string_view what, int from, int to, const FindOptions& options) {
  if (what.empty()) return -1;
  if (from < 0) from = 0;
  if (to > static_cast<int>(text.size())) to = static_cast<int>(text.size());
  // With to 5 and a 2-unit what, last is 3. A what longer than the range leaves last below from,
  // so no start is tried.
  const int last = to - static_cast<int>(what.size());
  for (int at = from; at <= last; ++at) {
    if (matchesAt(text, what, static_cast<std::size_t>(at), options)) return at;
  }
  return -1;
}

int findFromSelection(std::u16string_view text, std::u16string_view what, int selStart, int selLength,
                      const FindOptions& options) {
  const int length = static_cast<int>(text.size());
  if (options.down) {
    return findIn(text, what, selStart + (selLength > 0 ? 1 : 0), length, options);
  }
  if (selStart <= 0) return -1;
  int found = -1;
  // Each search restarts one past the previous hit, so overlapping matches count, and the last one
  // ending by selStart is kept.
  for (int at = findIn(text, what, 0, selStart, options); at >= 0; at = findIn(text, what, at + 1, selStart, options)) {
    found = at;
  }
  return found;
}

int replaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with, const FindOptions& options) {
  int count = 0;
  int from = 0;
  while (true) {
    const int at = findIn(text, what, from, static_cast<int>(text.size()), options);
    if (at < 0) break;
    text.replace(static_cast<std::size_t>(at), what.size(), with);
    // Resuming after the inserted text keeps a replacement that contains what from matching again,
    // so the loop ends.
    from = at + static_cast<int>(with.size());
    ++count;
  }
  return count;
}

std::u16string indentationAfter(std::u16string_view previousLine) {
  std::size_t n = 0;
  while (n < previousLine.size() && (previousLine[n] == u' ' || previousLine[n] == u'\t')) ++n;
  std::u16string indent(previousLine.substr(0, n));
  if (n < previousLine.size() && previousLine[n] == u'{') indent += u'\t';
  return indent;
}

int commentStart(std::u16string_view line) {
  const std::size_t at = line.find(u"//");
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

std::u16string caretText(int line, int column) { return widened(TrF("行: {0}: {1}", line + 1, column + 1)); }

std::u16string shortenPath(std::u16string_view path, int windowWidth) {
  // Width 415 gives (415-355)/6 = 10, and a 14-character path keeps its last 7 characters behind
  // "...". A limit of 3 or less keeps only "...".
  const int limit = (windowWidth - 355) / 6;
  if (limit <= 0) return {};
  const int length = static_cast<int>(path.size());
  if (length <= limit) return std::u16string(path);
  const int keep = limit > 3 ? limit - 3 : 0;
  return u"..." + std::u16string(path.substr(static_cast<std::size_t>(length - keep)));
}

std::optional<ErrorTarget> errorTarget(std::u16string_view messageLine, const std::vector<std::u16string>& captions) {
  const std::size_t marker = messageLine.find(u"*error_");
  if (marker == std::u16string_view::npos) return std::nullopt;
  for (std::size_t tab = 0; tab < captions.size(); ++tab) {
    const std::u16string& caption = captions[tab];
    if (caption.empty()) continue;
    std::size_t at = messageLine.find(caption, marker);
    if (at == std::u16string_view::npos) at = messageLine.find(caption);
    if (at == std::u16string_view::npos) continue;

    ErrorTarget target;
    target.tab = static_cast<int>(tab);
    // Tr returns the id itself for Japanese and for ids the catalogue lacks. Both compare equal
    // here and take the Japanese markers.
    const bool translated = std::string_view(Tr(kPlacedMessage)) != kPlacedMessage;
    std::optional<std::u16string> numberText;
    if (translated) numberText = translatedNumberText(messageLine.substr(at + caption.size()));
    if (numberText) {
      target.numberText = *numberText;
    } else {
      const std::size_t no = messageLine.find(u'の', at + caption.size());
      const std::size_t gyo = no == std::u16string_view::npos ? no : messageLine.find(u'行', no + 1);
      if (gyo == std::u16string_view::npos) return target;
      target.numberText = std::u16string(messageLine.substr(no + 1, gyo - no - 1));
    }
    std::u16string_view digits = target.numberText;
    while (!digits.empty() && digits.front() == u' ') digits.remove_prefix(1);
    // At most nine digits keep value under 1,000,000,000, within int. A non-digit leaves line
    // empty while numberText still holds the raw text.
    if (digits.empty() || digits.size() > 9) return target;
    int value = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return target;
      value = value * 10 + (c - u'0');
    }
    target.line = value;
    return target;
  }
  return std::nullopt;
}

}  // namespace orvex::base
