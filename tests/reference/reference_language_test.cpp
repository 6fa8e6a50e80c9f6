// The reference page in English: not one Japanese character, the same
// sections, anchors and built-ins as the Japanese page, and the same page
// from orvexs-cli reference under --lang en.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/language_support.h"
#include "../cli/cli_runner.h"
#include "base/i18n.h"
#include "reference/reference_page.h"

namespace orvex::reference {
namespace {

using orvex::test::hasJapanese;

std::vector<std::string> anchors(const std::string& html) {
  std::vector<std::string> found;
  const std::regex id(R"(id="([^"]+)\"|href="#([^"]+)\")");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[0]);
  }
  return found;
}

TEST(ReferenceLanguage, EnglishPageHasTheSameSectionsWithoutJapanese) {
  const std::string japanese = referencePage();
  ASSERT_EQ(base::ChooseLanguage(base::Language::English), "");
  const std::string english = referencePage();
  base::ChooseLanguage(base::Language::Japanese);
  EXPECT_EQ(referencePage(), japanese);  // back to Japanese, the page is as before

  ASSERT_TRUE(hasJapanese(japanese));
  EXPECT_FALSE(hasJapanese(english));
  EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(english.find("<title>OrvexS Reference</title>"), std::string::npos);
  EXPECT_NE(english.find("<h2>Built-in operations</h2>"), std::string::npos);
  EXPECT_NE(english.find("<th>No.</th><th>Code</th><th>Call</th>"), std::string::npos);
  EXPECT_EQ(anchors(english), anchors(japanese));
}

TEST(ReferenceLanguage, CommandLinePrintsTheEnglishPage) {
  const cli::test::CliRun run = cli::test::runCli("--lang en reference");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_FALSE(hasJapanese(run.out));
}

}  // namespace
}  // namespace orvex::reference
