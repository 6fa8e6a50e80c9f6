// Kills a writer at random moments and checks, after every kill, that each
// file it writes is one of its complete versions, byte for byte. The writer
// runs in a forked child that saves the two versions in turn until it is
// killed; kills are spread over about three of its saves.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvex::testing {

namespace fs = std::filesystem;

inline std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A folder of its own that goes with the test. On the disk: its fsync makes
// the write part of a save long enough for kills to land in it.
struct ScratchFolder {
  fs::path path;
  explicit ScratchFolder(const std::string& name)
      : path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct KillPlan {
  // Writes version 0 or 1 of every file; false when a save failed.
  std::function<bool(int which)> save;
  // Files of the folder that a save cut short may leave behind (its
  // temporaries); they are removed after each kill.
  std::function<bool(const std::string& name)> temporary = [](const std::string& name) { return name[0] == '.'; };
  // After each kill: whatever must hold beyond the bytes (a reader that
  // takes the files back, say). Runs in the test's process.
  std::function<void()> check;
  int rounds = 200;
  std::chrono::milliseconds limit{4000};
  unsigned seed = 17;
};

struct KillTally {
  int kills = 0;
  int cutShort = 0;  // kills that left a temporary: they landed inside a write
};

// The accepted contents are taken from two saves that run to the end (the
// second leaves version 0). Then the rounds: fork a writer, let it run,
// SIGKILL it, reap it, check every file.
inline KillTally killWhileSaving(const fs::path& folder, const KillPlan& plan) {
  KillTally tally;
  std::map<std::string, std::vector<std::string>> accepted;
  for (const int which : {1, 0}) {
    if (!plan.save(which)) {
      ADD_FAILURE() << "save of version " << which << " failed";
      return tally;
    }
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (!plan.temporary(name)) accepted[name].push_back(fileBytes(e.path()));
    }
  }
  for (const auto& [name, contents] : accepted) {
    if (contents.size() != 2 || contents[0] == contents[1]) {
      ADD_FAILURE() << name << ": the two versions must both write it and differ";
      return tally;
    }
  }

  const auto before = std::chrono::steady_clock::now();
  if (!plan.save(1) || !plan.save(0)) {
    ADD_FAILURE() << "a save failed";
    return tally;
  }
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
  const unsigned window = static_cast<unsigned>(std::max<int64_t>(200, 3 * span.count() / 2));
  std::mt19937 rng(plan.seed);
  const auto deadline = std::chrono::steady_clock::now() + plan.limit;
  for (int round = 0; round < plan.rounds && std::chrono::steady_clock::now() < deadline; ++round) {
    int ready[2];
    if (::pipe(ready) != 0) {
      ADD_FAILURE() << "pipe";
      return tally;
    }
    const pid_t child = ::fork();
    if (child < 0) {
      ADD_FAILURE() << "fork";
      return tally;
    }
    if (child == 0) {
      ::close(ready[0]);
      if (::write(ready[1], "r", 1) != 1) ::_exit(4);
      for (int i = 0;; ++i) {
        if (!plan.save((i + 1) % 2)) ::_exit(3);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;  // the writer is about to save
    ::close(ready[0]);
    if (started) std::this_thread::sleep_for(std::chrono::microseconds(rng() % window));
    // Killed and reaped before anything is checked, so no writer outlives the test.
    ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !started) {
      ADD_FAILURE() << "the writer did not start";
      return tally;
    }
    if (!WIFSIGNALED(status)) {
      ADD_FAILURE() << "the writer stopped by itself: a save failed (status " << status << ")";
      return tally;
    }
    ++tally.kills;

    int temporaries = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (!accepted.count(name)) {
        if (!plan.temporary(name)) {
          ADD_FAILURE() << name << " appeared after kill " << tally.kills;
          return tally;
        }
        fs::remove(e.path());
        ++temporaries;
        continue;
      }
      const std::string now = fileBytes(e.path());
      if (now != accepted[name][0] && now != accepted[name][1]) {
        ADD_FAILURE() << name << " is neither version after kill " << tally.kills << " (" << now.size() << " bytes)";
        return tally;
      }
    }
    for (const auto& [name, contents] : accepted) {
      if (!fs::exists(folder / name)) {
        ADD_FAILURE() << name << " vanished after kill " << tally.kills;
        return tally;
      }
    }
    if (temporaries > 0) ++tally.cutShort;
    if (plan.check) {
      plan.check();
      if (::testing::Test::HasFailure()) return tally;
    }
  }
  ::testing::Test::RecordProperty("kills", tally.kills);
  ::testing::Test::RecordProperty("cutShort", tally.cutShort);
  return tally;
}

}  // namespace orvex::testing
