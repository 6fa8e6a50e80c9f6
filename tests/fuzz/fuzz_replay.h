// Replays a fuzz target's committed corpus through its entry function, so a
// regression on any stored input shows in the normal test build.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvex::fuzz {

using FuzzEntry = int (*)(const uint8_t*, size_t);

inline void replayCorpus(const std::string& target, FuzzEntry entry) {
  const std::filesystem::path dir = std::filesystem::path(ORVEX_SOURCE_DIR) / "bench/fuzz/corpus" / target;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 3u) << "corpus of " << target << " is missing";
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A copy of exactly the file's size, so reading past the end is caught.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    if (copy.empty()) copy.reserve(1);  // libFuzzer never passes a null pointer
    EXPECT_EQ(entry(copy.data(), copy.size()), 0);
  }
  // The empty input every fuzzer starts from.
  const uint8_t none = 0;
  EXPECT_EQ(entry(&none, 0), 0);
}

}  // namespace orvex::fuzz
