// A writer killed at any moment leaves every file of a project either as it
// was or as it was going to be, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/project_model.h"
#include "base/safe_write.h"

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

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool save(const fs::path& folder, const Version& v) {
  ProjectLines lines = v.lines;
  return SaveProjectFiles((folder / "p.wfp").string(), lines, v.mainSheet, v.pages).isOk();
}

TEST(KillSafeSave, EveryFileIsOldOrNewAfterSigkill) {
  const fs::path folder = fs::temp_directory_path() / ("orvex_kill_save_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{folder};
  const Version versions[2] = {version(0), version(1)};

  // Each file's two acceptable contents, from saves that ran to the end.
  std::map<std::string, std::vector<std::string>> accepted;
  for (const Version& v : {versions[1], versions[0]}) {
    ASSERT_TRUE(save(folder, v));
    for (const auto& e : fs::directory_iterator(folder)) accepted[e.path().filename().string()].push_back(bytesOf(e.path()));
  }
  ASSERT_EQ(accepted.size(), 5u);
  for (const auto& [name, contents] : accepted) ASSERT_NE(contents[0], contents[1]) << name;

  // Through the project save (most of its time goes to converting the text),
  // then the bare file replacement of the same bytes, whose kills land in the
  // writes far more often.
  auto saveRaw = [&](int which) {
    for (const auto& [name, contents] : accepted) {
      if (!writeFileReplacing((folder / name).string(), contents[which]).isOk()) return false;
    }
    return true;
  };
  auto saveVersion = [&](bool raw, int which) { return raw ? saveRaw(which) : save(folder, versions[which]); };

  std::mt19937 rng(17);
  int kills = 0, cutShort = 0;
  for (const bool raw : {false, true}) {
    // Kills are spread over about three saves of the running writer.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(saveVersion(raw, 1));
    ASSERT_TRUE(saveVersion(raw, 0));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
    const unsigned window = static_cast<unsigned>(std::max<int64_t>(200, 3 * span.count() / 2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(7);
    for (int round = 0; round < (raw ? 300 : 80) && std::chrono::steady_clock::now() < deadline; ++round) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(ready[0]);
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        for (int i = 0;; ++i) {
          if (!saveVersion(raw, (i + 1) % 2)) ::_exit(3);
        }
      }
      ::close(ready[1]);
      char byte = 0;
      const bool started = ::read(ready[0], &byte, 1) == 1;  // the writer is about to save
      ::close(ready[0]);
      if (started) std::this_thread::sleep_for(std::chrono::microseconds(rng() % window));
      // Killed and reaped before anything is asserted, so no writer outlives the test.
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(started);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: a save failed";
      ++kills;

      int temporaries = 0;
      for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (!accepted.count(name)) {
          // The temporary of a save that was cut short; the target never sees it.
          ASSERT_EQ(name[0], '.') << name;
          fs::remove(e.path());
          ++temporaries;
          continue;
        }
        const std::string now = bytesOf(e.path());
        ASSERT_TRUE(now == accepted[name][0] || now == accepted[name][1])
            << name << " is neither version after kill " << kills << " (" << now.size() << " bytes)";
      }
      for (const auto& [name, contents] : accepted) ASSERT_TRUE(fs::exists(folder / name)) << name << " vanished";
      if (temporaries > 0) ++cutShort;
    }
  }
  EXPECT_GE(kills, 50);
  EXPECT_GT(cutShort, 0) << "no kill landed inside a write";
}

}  // namespace
}  // namespace orvex::base
