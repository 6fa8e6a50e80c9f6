// Shared by the tests that look at the texts in English.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/i18n.h"

namespace orvex::test {

// Hiragana, katakana, CJK ideographs, CJK punctuation, full- and half-width forms,
// found by their UTF-8 lead bytes.
inline bool hasJapanese(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
    if ((a == 0xE3 && b >= 0x80) || (a >= 0xE4 && a <= 0xE9) || (a == 0xEF && b >= 0xBC && b <= 0xBE)) return true;
  }
  return false;
}

// English for the life of the object, Japanese again afterwards; a missing
// catalogue fails the test.
struct EnglishTexts {
  EnglishTexts() : problem(base::ChooseLanguage(base::Language::English)) { EXPECT_EQ(problem, ""); }
  ~EnglishTexts() { base::ChooseLanguage(base::Language::Japanese); }
  EnglishTexts(const EnglishTexts&) = delete;
  EnglishTexts& operator=(const EnglishTexts&) = delete;
  std::string problem;
};

}  // namespace orvex::test
