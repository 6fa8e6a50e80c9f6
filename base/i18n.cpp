/*
 * Keeps the shown language in one atomic that Tr consults on every call. For Japanese the id comes
 * back untouched, and for English it is looked up with dgettext in the "orvexs" domain.
 * StartLanguage picks the language from the command line, then the stored setting, then the
 * environment. ChooseLanguage then binds the catalogue, falling back to Japanese when none is
 * found. Substitute fills numbered placeholders for TrF.
 */
#include "base/i18n.h"

#include <libintl.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <vector>
#include <system_error>

namespace orvex::base {
namespace {

constexpr const char* kDomain = "orvexs";

std::atomic<Language> gLanguage{Language::Japanese};

bool isUntranslatedLocale(std::string_view locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.") ||
         locale.starts_with("POSIX.");
}

std::string executableFolder() {
  std::error_code error;
  // This is the /proc link to the running program. On failure, the installed-layout candidate is
  // skipped.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

bool hasCatalogue(const std::filesystem::path& folder) {
  std::error_code error;
  // Only the English catalogue's presence is checked, since English is the only language that gets
  // bound.
  return std::filesystem::is_regular_file(folder / "en" / "LC_MESSAGES" / (std::string(kDomain) + ".mo"), error);
}

// ORVEXS_LOCALEDIR, then the installed layout beside the program
// (bin/../share/locale), then the build tree's catalogue.
std::optional<std::string> findLocaleFolder(std::string& lookedIn) {
  std::vector<std::filesystem::path> candidates;
  if (const char* env = std::getenv("ORVEXS_LOCALEDIR"); env && *env) candidates.emplace_back(env);
  if (const std::string exe = executableFolder(); !exe.empty()) {
    candidates.push_back(std::filesystem::path(exe) / ".." / "share" / "locale");
  }
#ifdef ORVEXS_BUILD_LOCALEDIR
  candidates.emplace_back(ORVEXS_BUILD_LOCALEDIR);
#endif
  for (const auto& folder : candidates) {
    // weakly_canonical resolves the ".." of the installed-layout candidate. Candidates that fail
    // are joined with ", " for the error text.
    if (hasCatalogue(folder)) return std::filesystem::weakly_canonical(folder).string();
    lookedIn += (lookedIn.empty() ? "" : ", ") + folder.string();
  }
  return std::nullopt;
}

}  // namespace

Language CurrentLanguage() { return gLanguage.load(std::memory_order_relaxed); }

std::string ChooseLanguage(Language language) {
  if (language == Language::Japanese) {
    gLanguage = Language::Japanese;
    return {};
  }
  std::string lookedIn;
  const std::optional<std::string> folder = findLocaleFolder(lookedIn);
  if (!folder) {
    gLanguage = Language::Japanese;
    return "English texts not found (looked in " + lookedIn + ")";
  }
  // gettext reads no catalogue in the C locale, and an English locale may
  // not be installed at all: the message category then takes C.UTF-8 (always
  // there in glibc), and LANGUAGE names the catalogue. Numbers, dates and
  // character classes keep whatever locale they had.
  const char* messages = std::setlocale(LC_MESSAGES, "");
  // setlocale yields null when the environment's locale is not installed. C and POSIX would make
  // gettext ignore the catalogue.
  if (!messages || isUntranslatedLocale(messages)) std::setlocale(LC_MESSAGES, "C.UTF-8");
  ::setenv("LANGUAGE", "en", 1);
  ::bindtextdomain(kDomain, folder->c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  gLanguage = Language::English;
  return {};
}

std::optional<Language> ParseLanguage(std::string_view text) {
  // The language code runs to the first "_", ".", "@" or "-", so "en_GB" and "ja_JP.UTF-8" give
  // "en" and "ja".
  const std::string_view code = text.substr(0, std::min(text.find_first_of("_.@-"), text.size()));
  if (code == "ja") return Language::Japanese;
  if (code == "en") return Language::English;
  return std::nullopt;
}

Language LanguageFromEnvironment(EnvironmentReader get) {
  if (!get) get = [](const char* name) -> const char* { return std::getenv(name); };
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = get(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  // No locale, C or POSIX keeps the untranslated Japanese.
  if (!locale || isUntranslatedLocale(locale)) return Language::Japanese;
  if (const char* list = get("LANGUAGE"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      // The first ja or en entry in LANGUAGE decides, so "de:en" gives English. A list with
      // neither falls through to the locale, where "de_DE" gives English as well.
      if (const auto language = ParseLanguage(rest.substr(0, colon))) return *language;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return ParseLanguage(locale).value_or(Language::English);
}

Result<std::optional<Language>> TakeLanguageArgument(std::vector<std::string>& args) {
  std::optional<Language> chosen;
  for (std::size_t i = 0; i < args.size();) {
    std::optional<std::string> value;
    std::size_t used = 1;
    if (args[i] == "--lang") {
      if (i + 1 >= args.size()) return Status::error(StatusKind::BadData, "--lang needs a value: ja or en");
      value = args[i + 1];
      used = 2;
    } else if (args[i].starts_with("--lang=")) {
      // "--lang=" with nothing after it yields an empty value, which is rejected below.
      value = args[i].substr(7);
    } else {
      ++i;
      continue;
    }
    if (*value != "ja" && *value != "en") {
      return Status::error(StatusKind::BadData, "unknown language for --lang: '" + *value + "' (ja or en)");
    }
    chosen = ParseLanguage(*value);
    // Erasing leaves i on the next argument, so adjacent options are all seen and the last one
    // wins.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + used));
  }
  return chosen;
}

std::optional<Language> StoredLanguage() {
  std::filesystem::path folder;
  // A relative XDG_CONFIG_HOME is passed over in favour of ~/.config.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  // A missing or unreadable file makes the first getline fail, giving nothing.
  std::ifstream in(folder / "Kelmar" / "OrvexS.conf", std::ios::binary);
  std::string line;
  bool general = false;
  std::optional<Language> found;
  // Reading stops after 100000 lines. A later "language=" in [General] overrides an earlier one.
  for (int lines = 0; lines < 100000 && std::getline(in, line); ++lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      general = line == "[General]";
    } else if (general && line.starts_with("language=")) {
      const std::string value = line.substr(9);
      // An invalid value clears what an earlier line found.
      found = value == "ja" || value == "en" ? ParseLanguage(value) : std::nullopt;
    }
  }
  return found;
}

Language StartLanguage(std::optional<Language> argument, std::optional<Language> stored) {
  if (argument) return *argument;
  if (stored) return *stored;
  return LanguageFromEnvironment();
}

const char* Tr(const char* id) {
  // Null or empty ids are returned as they are.
  if (gLanguage.load(std::memory_order_relaxed) == Language::Japanese || !id || !*id) return id;
  return ::dgettext(kDomain, id);
}

std::string Substitute(std::string_view pattern, std::span<const std::string> args) {
  std::string text;
  text.reserve(pattern.size() + 16);
  std::size_t copied = 0;  // pattern before this is in text
  // "{0} of {1}" with the single argument "a" gives "a of {1}". After a replacement, at moves to
  // the "}", so the search resumes past the placeholder.
  for (std::size_t at = pattern.find('{'); at != std::string_view::npos; at = pattern.find('{', at + 1)) {
    if (at + 2 < pattern.size() && pattern[at + 2] == '}' && pattern[at + 1] >= '0' && pattern[at + 1] <= '9' &&
        static_cast<std::size_t>(pattern[at + 1] - '0') < args.size()) {
      text.append(pattern.substr(copied, at - copied));
      text += args[static_cast<std::size_t>(pattern[at + 1] - '0')];
      copied = at + 3;
      at += 2;
    }
  }
  // Copies the tail after the last replacement.
  text.append(pattern.substr(copied));
  return text;
}

}  // namespace orvex::base
