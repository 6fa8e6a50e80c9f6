// The program's texts in the user's language. The message ids are the
// Japanese texts themselves, so a program that translates nothing is exactly
// the Japanese program; English comes from the gettext catalogue "orvexs"
// (po/en/*.po, built into LOCALEDIR/en/LC_MESSAGES/orvexs.mo).
//
// Marking texts, so that xgettext finds every id:
//   Tr("信号がありません。")                       a whole text
//   TrF("関数 {0} の引数は{1}個です。", name, n)   a text with arguments
//   N_("...")                                     an id in a table, translated where it is shown
// Arguments are numbered, {0} to {9}, so a translation may put them in any
// order. Never build a message by joining translated pieces: English word
// order differs.
//
// Saved files and everything sent to the unit are never translated.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orvex::base {

enum class Language { Japanese, English };

// The language the program shows; Japanese until ChooseLanguage is called.
Language CurrentLanguage();

// Makes `language` the one shown. For English the catalogue is bound; when
// no catalogue can be found the texts stay Japanese and the returned text
// says where it was looked for (empty when all is well). Call it once at
// start, before any thread runs: it adjusts the process's message locale.
std::string ChooseLanguage(Language language);

// "ja" or "en" (also "ja_JP.UTF-8", "en_GB"); nothing for anything else.
std::optional<Language> ParseLanguage(std::string_view text);

// The language of the environment the way gettext programs read it: the
// first set of LC_ALL, LC_MESSAGES and LANG gives the locale; "C", "POSIX"
// or none means the untranslated (Japanese) texts. Otherwise LANGUAGE's
// list, then the locale's language decide: Japanese for "ja", English for
// any other language, since English is the only translation there is.
// Works from the variables alone, so a locale that is not installed still
// counts. `get` reads a variable (getenv when not given).
using EnvironmentReader = const char* (*)(const char*);
Language LanguageFromEnvironment(EnvironmentReader get = nullptr);

// Removes every "--lang X" and "--lang=X" from the arguments (the program's
// name is not among them) and returns the last value. A value other than
// ja/en, or a missing one, is an error naming it.
Result<std::optional<Language>> TakeLanguageArgument(std::vector<std::string>& args);

// The value of "language" in the desktop program's settings store
// ($XDG_CONFIG_HOME or ~/.config, Kelmar/OrvexS.conf, section [General]),
// read without Qt so that the command-line program follows it too.
// Nothing when it is absent or not ja/en.
std::optional<Language> StoredLanguage();

// The language a program starts in: the argument, then the stored setting,
// then the environment.
Language StartLanguage(std::optional<Language> argument, std::optional<Language> stored);

// The text shown for message id `id`.
const char* Tr(const char* id);

// Marks `id` for the catalogue without translating it here.
constexpr const char* N_(const char* id) { return id; }

// Replaces {0}..{9} in `pattern` by the arguments; other braces, and numbers
// without an argument, stay as they are.
std::string Substitute(std::string_view pattern, std::span<const std::string> args);

namespace i18n_detail {
inline std::string argText(std::string_view text) { return std::string(text); }
inline std::string argText(char c) { return std::string(1, c); }
template <std::integral T>
std::string argText(T value) { return std::to_string(value); }
}  // namespace i18n_detail

// The translated `id` with {0}, {1}, ... replaced by the arguments in order.
template <typename... Args>
  requires(sizeof...(Args) > 0)
std::string TrF(const char* id, const Args&... args) {
  const std::string texts[] = {i18n_detail::argText(args)...};
  return Substitute(Tr(id), texts);
}

}  // namespace orvex::base
