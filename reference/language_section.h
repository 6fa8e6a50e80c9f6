// The part of the reference page on the block language: hand-written text
// with sample programs. Every sample is a whole program that compiles as it
// stands (the tests compile each one).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvex::reference {

struct LanguageTopic {
  std::string_view anchor;    // id of the subsection
  std::string_view japanese;  // heading
  std::string_view english;   // shown beside it
  std::string_view html;      // explanation, already HTML
  std::string_view sample;    // a whole program, plain text; empty for none
};

std::span<const LanguageTopic> languageTopics();

// The language section as HTML, headed by h2 with id "language".
std::string languageSection();

}  // namespace orvex::reference
