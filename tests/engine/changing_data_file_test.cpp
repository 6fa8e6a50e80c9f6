// The Fin input file changed by someone else while a run reads it: the run
// ends with the data it could read or with a message that says what went
// wrong, never with a crash or a hang.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "run_test_support.h"

namespace orvex::engine::test {
namespace {

constexpr int kLines = 30000;  // far more than the reader's 64 KiB buffer holds

std::string finText(int offset) {
  std::string text = "t,v\r\n";
  for (int k = 0; k < kLines; ++k) text += std::to_string(k) + "," + std::to_string(k + offset) + "\r\n";
  return text;
}

void writeAt(const std::string& path, const std::string& bytes, off_t at, bool truncate) {
  const int fd = ::open(path.c_str(), O_WRONLY | (truncate ? O_TRUNC : 0));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

bool knownFinFailure(const std::string& message) {
  return message.starts_with("ファイルデータが") || message.find("番目の数を読めません") != std::string::npos ||
         message.find("が長すぎます") != std::string::npos;
}

TEST(ChangingDataFile, ChangesBetweenStepsEndTheRunClearly) {
  struct Row {
    const char* name;
    std::function<void(const ScratchFolder&)> change;
    bool finishes;
  };
  const Row rows[] = {
      {"cut to its header", [](const ScratchFolder& s) { ::truncate(s.file("in.csv").c_str(), 5); }, false},
      {"emptied and written shorter", [](const ScratchFolder& s) { writeAt(s.file("in.csv"), finText(7).substr(0, 9000), 0, true); },
       false},
      {"overwritten in place with letters",
       [](const ScratchFolder& s) { writeAt(s.file("in.csv"), std::string(200000, 'x'), 70000, false); }, false},
      {"grown by more lines",
       [](const ScratchFolder& s) { writeAt(s.file("in.csv"), "1,1\r\n2,2\r\n", static_cast<off_t>(finText(0).size()), false); },
       true},
      // The open file stays the old one: the run reads on to its end.
      {"replaced by a new file", [](const ScratchFolder& s) {
         s.write("next.csv", "t,v\r\n1,1\r\n");
         std::rename(s.file("next.csv").c_str(), s.file("in.csv").c_str());
       }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunBench bench("f = \"in.csv\"; var y; proc { y = Fin(1, f); }");
    bench.scratch.write("in.csv", finText(0));
    SimulationRun& run = bench.newRun("1", "1", std::to_string(kLines / 1000), {"y"});
    ASSERT_TRUE(run.begin());
    ASSERT_EQ(run.runFor(100), RunState::running);
    row.change(bench.scratch);
    RunState state = RunState::running;
    for (int guard = 0; state == RunState::running && guard < 1000; ++guard) state = run.runFor(1000);
    if (row.finishes) {
      EXPECT_EQ(state, RunState::finished);
      EXPECT_TRUE(bench.reporter.messages.empty());
      EXPECT_EQ(bench.cell(kLines - 1, 0), static_cast<float>(kLines - 1));  // the old file, read to its end
    } else {
      EXPECT_EQ(state, RunState::failed);
      ASSERT_EQ(bench.reporter.messages.size(), 1u);
      EXPECT_TRUE(knownFinFailure(bench.reporter.messages[0])) << bench.reporter.messages[0];
      EXPECT_GE(run.rowsRecorded(), 100);  // what was read before stays recorded
    }
  }
}

// Runs one after another while another thread keeps rewriting the file in
// every way at once.
TEST(ChangingDataFile, RunsBesideAWriterAlwaysEnd) {
  RunBench bench("f = \"in.csv\"; var y; proc { y = Fin(1, f); }");
  const std::string path = bench.scratch.file("in.csv");
  const std::string texts[2] = {finText(0), finText(3)};
  bench.scratch.write("in.csv", texts[0]);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (unsigned i = 0; !stop; ++i) {
      switch (i % 4) {
        case 0: ::truncate(path.c_str(), static_cast<off_t>((i * 7919u) % texts[0].size())); break;
        case 1: writeAt(path, texts[i % 2], 0, true); break;
        case 2: writeAt(path, std::string(4096, static_cast<char>('0' + i % 50)), (i * 104729u) % texts[0].size(), false); break;
        default: {
          bench.scratch.write("next.csv", texts[i % 2]);
          std::rename(bench.scratch.file("next.csv").c_str(), path.c_str());
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  int finished = 0, failed = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until) {
    bench.reporter.messages.clear();
    SimulationRun& run = bench.newRun("1", "1", std::to_string(kLines / 1000), {"y"});
    const RunState state = run.runSimulation();
    if (state == RunState::finished) {
      ++finished;
      EXPECT_TRUE(bench.reporter.messages.empty());
    } else {
      ++failed;
      ASSERT_EQ(state, RunState::failed);
      ASSERT_FALSE(bench.reporter.messages.empty());
      // Opening may also find the file between a truncate and a write.
      const std::string& message = bench.reporter.messages.back();
      EXPECT_TRUE(knownFinFailure(message) || message.find("error q03") != std::string::npos) << message;
    }
  }
  stop = true;
  writer.join();
  EXPECT_GT(finished + failed, 3);
}

}  // namespace
}  // namespace orvex::engine::test
