// A writer killed at any moment leaves every file of a project either as it
// was or as it was going to be, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/project_model.h"
#include "base/safe_write.h"
#include "tests/base/kill_harness.h"

namespace orvex::base {
namespace {

namespace fs = std::filesystem;

struct Version {
  ProjectLines lines;
  PageText mainSheet;
  std::vector<PageText> pages;
};

// Two versions of a large project that differ in every file and in length,
// so a cut or a mix of the two cannot pass for either.
Version version(int which) {
  Version v;
  v.lines = NewProjectLines();
  SetLineValue(v.lines, "#viewSim=", std::to_string(which));
  for (int i = 0; i < 50 * (which + 1); ++i) v.lines.push_back("@k" + std::to_string(i) + "=1.5,0.0,2.0");
  std::string main = "// 版 " + std::to_string(which) + "\nvar y;\nproc{\n";
  for (int i = 0; i < 2000 + 750 * which; ++i) main += "\ty = y + " + std::to_string(i * (which + 2)) + ";\n";
  v.mainSheet = {"main.txt", main + "}\n"};
  for (const char* name : {"sub.txt", "フィルタ.txt", "lib.txt"}) {
    std::string text = "// " + std::string(name) + "\n";
    for (int i = 0; i < 400 + 200 * which; ++i) text += "var v" + std::to_string(i + which) + ";\n";
    v.pages.push_back({name, text});
  }
  return v;
}

bool save(const fs::path& folder, const Version& v) {
  ProjectLines lines = v.lines;
  return SaveProjectFiles((folder / "p.wfp").string(), lines, v.mainSheet, v.pages).isOk();
}

TEST(KillSafeSave, EveryFileIsOldOrNewAfterSigkill) {
  const testing::ScratchFolder folder("orvex_kill_save");
  const Version versions[2] = {version(0), version(1)};

  // Each file's two contents, from saves that ran to the end.
  std::map<std::string, std::string> files[2];
  for (const int which : {1, 0}) {
    ASSERT_TRUE(save(folder.path, versions[which]));
    for (const auto& e : fs::directory_iterator(folder.path)) {
      files[which][e.path().filename().string()] = testing::fileBytes(e.path());
    }
  }
  ASSERT_EQ(files[0].size(), 5u);

  // Through the project save (most of its time goes to converting the text),
  // then the bare file replacement of the same bytes, whose kills land in the
  // writes far more often.
  int kills = 0, cutShort = 0;
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "bare replacement" : "project save");
    testing::KillPlan plan;
    plan.save = [&](int which) {
      if (!raw) return save(folder.path, versions[which]);
      for (const auto& [name, bytes] : files[which]) {
        if (!writeFileReplacing((folder.path / name).string(), bytes).isOk()) return false;
      }
      return true;
    };
    plan.rounds = raw ? 300 : 80;
    plan.limit = std::chrono::milliseconds(7000);
    const testing::KillTally tally = testing::killWhileSaving(folder.path, plan);
    kills += tally.kills;
    cutShort += tally.cutShort;
  }
  EXPECT_GE(kills, 50);
  EXPECT_GT(cutShort, 0) << "no kill landed inside a write";
}

}  // namespace
}  // namespace orvex::base
