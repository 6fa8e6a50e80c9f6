// The language choice and the English catalogue.
#include "base/i18n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvex::base {
namespace {

TEST(Language, EnvironmentDecidesLikeGettextPrograms) {
  struct Row {
    std::map<std::string, std::string> env;
    Language expected;
  };
  // With nothing set, and in the C or POSIX locale, Japanese is chosen. LC_ALL outranks
  // LC_MESSAGES, which outranks LANG. A LANGUAGE list is searched for the first ja or en entry, so
  // "fr:en_GB:ja" gives English.
  const Row rows[] = {
      {{}, Language::Japanese},
      {{{"LANG", "C"}}, Language::Japanese},
      {{{"LANG", "POSIX"}}, Language::Japanese},
      {{{"LANG", "C.UTF-8"}}, Language::Japanese},
      {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "en_GB"}}, Language::English},
      {{{"LANG", "de_DE.UTF-8"}}, Language::English},  // no German: English rather than Japanese
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
      {{{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, Language::English},  // empty counts as unset
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, Language::Japanese},
      {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr:en_GB:ja"}}, Language::English},
      {{{"LANG", "C"}, {"LANGUAGE", "en"}}, Language::Japanese},  // gettext ignores LANGUAGE in C
  };
  for (const Row& row : rows) {
    // The lambda captures nothing and reaches the current row through this static pointer, which
    // is set anew before each call.
    static const std::map<std::string, std::string>* current;
    current = &row.env;
    const Language got = LanguageFromEnvironment([](const char* name) -> const char* {
      const auto it = current->find(name);
      // A name missing from the row reads as unset, a null pointer, as getenv gives.
      return it == current->end() ? nullptr : it->second.c_str();
    });
    std::string shown;
    for (const auto& [k, v] : row.env) shown += k + "=" + v + " ";
    EXPECT_EQ(got, row.expected) << shown;
  }
}

TEST(Language, LangArgumentIsTakenOutWherever) {
  // The spaced form and the "=" form are both removed, and the remaining arguments keep their
  // order.
  std::vector<std::string> args{"compile", "--lang", "en", "a.txt", "--lang=ja", "--warn"};
  const auto language = TakeLanguageArgument(args);
  ASSERT_TRUE(language);
  EXPECT_EQ(*language, Language::Japanese);  // the last one counts
  EXPECT_EQ(args, (std::vector<std::string>{"compile", "a.txt", "--warn"}));

  // A missing value, an unknown language and an empty value each fail, with a message naming the
  // accepted choices.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--lang"}, {"--lang", "fr"}, {"--lang="}}) {
    const auto refused = TakeLanguageArgument(bad);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.status().message().find("ja or en"), std::string::npos) << refused.status().message();
  }
  std::vector<std::string> none{"simulate", "x.wfp"};
  // Without --lang, the result is good but holds an empty optional, so it is dereferenced before
  // the check.
  EXPECT_FALSE(*TakeLanguageArgument(none));
  // A language taken from the arguments wins; without one, the second argument is used.
  EXPECT_EQ(StartLanguage(Language::English, Language::Japanese), Language::English);
  EXPECT_EQ(StartLanguage(std::nullopt, Language::English), Language::English);
}

TEST(Language, SubstituteFillsNumberedArgumentsInAnyOrder) {
  EXPECT_EQ(TrF("関数 {0} の引数は{1}個です。", "lag1", 2), "関数 lag1 の引数は2個です。");
  const std::string args[] = {"a", "b"};
  EXPECT_EQ(Substitute("{1} before {0}", args), "b before a");
  EXPECT_EQ(Substitute("\"{\" {x} {2} {0}", args), "\"{\" {x} {2} a");  // unknown and literal braces stay
  EXPECT_EQ(Substitute("{{0}}{1}{0", args), "{a}b{0");  // adjacent, and cut off at the end
  const std::string nested[] = {"{1}", "x"};
  EXPECT_EQ(Substitute("{0}{1}{", nested), "{1}x{");  // an argument's own braces are not filled
}

// The compiled catalogue: every translation keeps exactly the numbered
// arguments of its id, so no value is dropped or shown twice in English.
TEST(Language, EveryTranslationKeepsItsArguments) {
  // Reads the compiled English catalogue whole, as bytes.
  std::ifstream in(std::string(ORVEX_LOCALEDIR) + "/en/LC_MESSAGES/orvexs.mo", std::ios::binary);
  const std::string mo(std::istreambuf_iterator<char>(in), {});
  // 28 bytes is the header of a GNU .mo file: seven 32-bit words.
  ASSERT_GE(mo.size(), 28u) << "catalogue missing";
  auto word = [&](std::size_t at) {
    uint32_t value = 0;
    // memcpy reads a word at any offset without alignment demands, in host byte order. The magic
    // check below passes only when the file was written in that order.
    std::memcpy(&value, mo.data() + at, 4);
    return value;
  };
  ASSERT_EQ(word(0), 0x950412deu);
  // Word 8 is the string count; words 12 and 16 are the offsets of the original and translation
  // tables.
  const uint32_t count = word(8), originals = word(12), translations = word(16);
  auto text = [&](uint32_t table, uint32_t i) {
    // Each table entry is 8 bytes: a length, then an offset into the file.
    const uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
    return mo.substr(offset, length);
  };
  auto arguments = [](const std::string& s) {
    std::multiset<std::string> found;
    // Only single-digit forms like "{3}" are collected. The multiset counts a repeated argument
    // each time, so a translation that shows one twice differs from its id.
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
      if (s[i] == '{' && s[i + 1] >= '0' && s[i + 1] <= '9' && s[i + 2] == '}') found.insert(s.substr(i, 3));
    }
    return found;
  };
  ASSERT_GT(count, 1u);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string id = text(originals, i), english = text(translations, i);
    if (id.empty()) continue;  // the header
    EXPECT_EQ(arguments(id), arguments(english)) << id << "\n -> " << english;
  }
}

TEST(Language, EnglishComesFromTheCatalogueAndJapaneseIsTheId) {
  const char* id = "解読できません。";
  EXPECT_STREQ(Tr(id), id);
  // An empty string means the catalogue was found and English took effect.
  ASSERT_EQ(ChooseLanguage(Language::English), "");
  EXPECT_EQ(CurrentLanguage(), Language::English);
  const std::string english = Tr(id);
  EXPECT_NE(english, id);
  // Every byte of the English text is below 0x80, so no Japanese text remains in it.
  EXPECT_TRUE(std::all_of(english.begin(), english.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << english;
  EXPECT_STREQ(Tr("an id nobody translated"), "an id nobody translated");
  // Japanese is restored so later tests do not inherit English.
  ChooseLanguage(Language::Japanese);
  EXPECT_STREQ(Tr(id), id);
}

}  // namespace
}  // namespace orvex::base
