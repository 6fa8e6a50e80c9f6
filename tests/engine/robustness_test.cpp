// Whatever code and table contents it is given, the simulator must finish or
// stop with a run error, never touch memory outside its tables (the sanitizer
// build checks that) and compute the same with and without fusion.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/cell.h"
#include "engine/code_words.h"
#include "engine/machine.h"
#include "engine/operations.h"

namespace orvex::engine {
namespace {

// Draws one of 24 equally likely outcomes. Indexes 0 to 19 return the listed values: signed zeros,
// huge and tiny magnitudes, both infinities and NaN. Index 20 passes any 32 random bits through
// intCell, 21 passes a number from -50 to 4149, and 22 or 23 give a plain float in [-10, 10).
float oddValue(std::mt19937& rng) {
  static constexpr float kValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, 7.0f, 64.0f, 100.0f, 4095.0f,
                                      4096.0f, -5.0f, 1e10f, -1e30f, 3e38f, 1e-30f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kValues)) + 3);
  const int i = pick(rng);
  if (i < static_cast<int>(std::size(kValues))) return kValues[i];
  if (i == static_cast<int>(std::size(kValues))) return intCell(static_cast<int32_t>(rng()));  // any bits
  // rng() % 4200 - 50 spans -50 through 4149, so these values fall on both sides of 0 and of 4096,
  // the far end the generated fields reach.
  if (i == static_cast<int>(std::size(kValues)) + 1) return intCell(static_cast<int32_t>(rng() % 4200) - 50);
  return std::uniform_real_distribution<float>(-10.0f, 10.0f)(rng);
}

std::vector<uint16_t> randomProgram(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> percent(0, 99);
  // Three times in four this gives 0..47, otherwise 4080..4095; these are the same two ranges
  // randomTables fills.
  auto field = [&rng] {
    // Mostly small cells, sometimes the table's far end.
    return static_cast<uint16_t>(rng() % 4 == 0 ? 4096 - 1 - rng() % 16 : rng() % 48);
  };
  std::vector<uint16_t> words;
  const int n = length(rng);
  for (int i = 0; i < n; ++i) {
    const int p = percent(rng);
    // The 0xC000 branch below computes its offset of -6..6 in unsigned arithmetic and masks it to
    // 12 bits, so a draw of 2 gives 2 - 6, which wraps and becomes 0xFFC.
    if (p < 35) words.push_back(static_cast<uint16_t>((rng() % 3 == 0 ? 0x4000 : rng() % 2 ? 0x2000 : 0) | field()));
    else if (p < 45) words.push_back(static_cast<uint16_t>((rng() % 2 ? 0x6000 : 0x8000) | field()));
    else if (p < 50) words.push_back(static_cast<uint16_t>((rng() % 2 ? 0x3000 : 0x9000) | field()));
    else if (p < 55) words.push_back(static_cast<uint16_t>(0xA000 | rng() % 6));
    else if (p < 60) words.push_back(static_cast<uint16_t>(0xC000 | ((rng() % 13 - 6) & 0xFFF)));
    else {
      const uint16_t op = static_cast<uint16_t>(rng() % kOperationCount);
      // Mostly give the operation its arguments, so blocks get to run.
      if (rng() % 4 != 0) {
        for (int k = 0; k < kOperations[op].pops; ++k) words.push_back(static_cast<uint16_t>(0x4000 | field()));
      }
      words.push_back(static_cast<uint16_t>(0xE000 | op));
      // Operations numbered above kLastPlainOperation carry one extra field word after the
      // operation word.
      if (op > kLastPlainOperation) words.push_back(field());
    }
  }
  words.push_back(kEndMark);
  return words;
}

// Only cells 0..47 and 4080..4095 are filled, the ranges field() draws from, and SignalTable gets
// only the low range. dt may come out zero or negative, and Fin gets 0 to 3 columns with just
// values[0] set.
void randomTables(Machine& m, std::mt19937& rng) {
  for (int i = 0; i < 48; ++i) {
    m.SignalTable[i] = oddValue(rng);
    m.ConstTable[i] = oddValue(rng);
    m.InternalTable[i] = oddValue(rng);
  }
  for (int i = 4080; i < 4096; ++i) {
    m.ConstTable[i] = oddValue(rng);
    m.InternalTable[i] = oddValue(rng);
  }
  const float dts[] = {0.001f, 0.125f, 0.0f, -1.0f};
  m.dt = dts[rng() % 4];
  m.fin.addColumn(static_cast<int>(rng() % 4));
  m.fin.values[0] = oddValue(rng);
}

// plain is copied from fused after the tables and step limit are set, so both machines start equal
// before the same words go into each. The one with checkEveryWord must then agree with the other
// on load success, on each step's result and fault code, and on both tables.
TEST(Robustness, RandomProgramsFinishOrStopCleanly) {
  std::mt19937 rng(20240611);
  int ran = 0;
  int faulted = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const std::vector<uint16_t> words = randomProgram(rng);
    Machine fused;
    randomTables(fused, rng);
    fused.maxBackJumpsPerStep = 200;
    Machine plain = fused;
    plain.checkEveryWord = true;
    fused.CodeWords = words;
    plain.CodeWords = words;
    const bool loaded = fused.loadCode();
    ASSERT_EQ(plain.loadCode(), loaded);
    if (!loaded) {
      EXPECT_NE(fused.faultCode, FaultCode::none);
      continue;
    }
    ++ran;
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(trial);
      const bool a = fused.runStep();
      const bool b = plain.runStep();
      ASSERT_EQ(a, b) << fused.faultMessage() << " / " << plain.faultMessage();
      ASSERT_EQ(fused.faultCode, plain.faultCode);
      // memcmp compares bits, so NaN results must match exactly, and 0.0 against -0.0 counts as a
      // difference that float == would hide.
      ASSERT_EQ(std::memcmp(fused.SignalTable.data(), plain.SignalTable.data(), sizeof fused.SignalTable), 0);
      ASSERT_EQ(std::memcmp(fused.InternalTable.data(), plain.InternalTable.data(), sizeof fused.InternalTable), 0);
      if (!a) {
        EXPECT_FALSE(fused.faultMessage().empty());
        ++faulted;
        break;
      }
      // The test advances stepCount itself between steps, equally on both machines.
      ++fused.stepCount;
      ++plain.stepCount;
    }
  }
  // The generator must reach the interpreter often, and its run errors too.
  EXPECT_GT(ran, 1000);
  EXPECT_GT(faulted, 100);
}

// Texts of 0 to 59 characters, the empty one included, are drawn from the format's letters, digits
// and marks. Whatever convertExecCode returns, the words must end in kEndMark and stay within
// kMaxCodeWords plus that mark, and a positive result must equal the word count before the mark.
TEST(Robustness, RandomTextConvertsOrFailsWithinItsLimits) {
  std::mt19937 rng(7);
  const std::string alphabet = "vgpcstw@%#0123456789ABCDEFabcdef\"\\x ";
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text;
    const int length = static_cast<int>(rng() % 60);
    for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    std::vector<uint16_t> words;
    const int result = convertExecCode(text, words);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back(), kEndMark);
    EXPECT_LE(words.size(), kMaxCodeWords + 1);
    if (result > 0) {
      EXPECT_EQ(static_cast<std::size_t>(result) + 1, words.size());
    }
  }
}

}  // namespace
}  // namespace orvex::engine
